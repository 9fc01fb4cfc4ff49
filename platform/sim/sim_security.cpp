// Security of the simulated machine: the process token and its user, the
// building of absolute security descriptors and access lists in the caller's
// own buffers, in the byte layout Windows uses, and the descriptor a file is
// created with, read from those bytes at the moment of CreateFileA.
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/sim/sim_state.h"

namespace sim {

namespace {

constexpr DWORD kErrorNoAccess = 998;  // ERROR_NOACCESS: a bad pointer
constexpr BYTE kAclRevisionMin = 2;
constexpr BYTE kAclRevisionMax = 4;
constexpr BYTE kSidRevision = 1;
constexpr BYTE kSidSubAuthoritiesMax = 15;
constexpr size_t kSidHeader = 8;  // revision, count, six bytes of authority
constexpr size_t kAceHeader = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK);
// The control bits that SetSecurityDescriptorControl may change.
constexpr SECURITY_DESCRIPTOR_CONTROL kSettableControl =
    SE_DACL_AUTO_INHERIT_REQ | SE_SACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED |
    SE_SACL_AUTO_INHERITED | SE_DACL_PROTECTED | SE_SACL_PROTECTED;

WORD ReadWord(const BYTE* at) { return static_cast<WORD>(at[0] | (at[1] << 8)); }

DWORD ReadDword(const BYTE* at) {
  return static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) |
         (static_cast<DWORD>(at[2]) << 16) | (static_cast<DWORD>(at[3]) << 24);
}

void WriteWord(BYTE* at, WORD value) {
  at[0] = static_cast<BYTE>(value);
  at[1] = static_cast<BYTE>(value >> 8);
}

void WriteDword(BYTE* at, DWORD value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

// The length of a valid SID at sid, at most limit bytes, or 0.
size_t SidLength(const void* sid, size_t limit = kSidHeader + 4 * kSidSubAuthoritiesMax) {
  if (sid == nullptr || limit < kSidHeader) return 0;
  const BYTE* bytes = static_cast<const BYTE*>(sid);
  if (bytes[0] != kSidRevision || bytes[1] > kSidSubAuthoritiesMax) return 0;
  size_t length = kSidHeader + 4u * bytes[1];
  return length <= limit ? length : 0;
}

// "S-1-5-21-...": the textual form of a valid SID.
std::string SidText(const BYTE* sid) {
  uint64_t authority = 0;
  for (int i = 2; i < 8; ++i) authority = (authority << 8) | sid[i];
  std::string text = "S-1-" + std::to_string(authority);
  for (int i = 0; i < sid[1]; ++i) text += "-" + std::to_string(ReadDword(sid + kSidHeader + 4 * i));
  return text;
}

std::vector<BYTE> SidBytes(const std::string& text) {
  unsigned long long authority = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "S-1-%llu%n", &authority, &used) != 1 || authority >> 48 != 0) {
    throw std::invalid_argument("sim: not a SID: " + text);
  }
  std::vector<BYTE> sid(kSidHeader);
  sid[0] = kSidRevision;
  for (int i = 0; i < 6; ++i) sid[2 + i] = static_cast<BYTE>(authority >> (8 * (5 - i)));
  size_t at = static_cast<size_t>(used);
  while (at < text.size()) {
    unsigned long sub = 0;
    int more = 0;
    if (std::sscanf(text.c_str() + at, "-%lu%n", &sub, &more) != 1 || sub > 0xFFFFFFFFul ||
        sid[1] == kSidSubAuthoritiesMax) {
      throw std::invalid_argument("sim: not a SID: " + text);
    }
    sid.resize(sid.size() + 4);
    WriteDword(&sid[sid.size() - 4], static_cast<DWORD>(sub));
    ++sid[1];
    at += static_cast<size_t>(more);
  }
  return sid;
}

// Where the ACEs of a valid access list end, or 0 when the list is not valid.
size_t AclUsed(const ACL* acl) {
  if (acl == nullptr || acl->AclRevision < kAclRevisionMin || acl->AclRevision > kAclRevisionMax ||
      acl->AclSize < sizeof(ACL)) {
    return 0;
  }
  const BYTE* bytes = reinterpret_cast<const BYTE*>(acl);
  size_t at = sizeof(ACL);
  for (WORD i = 0; i < acl->AceCount; ++i) {
    if (at + sizeof(ACE_HEADER) > acl->AclSize) return 0;
    WORD size = ReadWord(bytes + at + 2);
    if (size < sizeof(ACE_HEADER) || at + size > acl->AclSize) return 0;
    at += size;
  }
  return at;
}

bool DecodeAcl(const ACL* acl, std::vector<AccessEntry>* entries) {
  if (AclUsed(acl) == 0) return false;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(acl);
  size_t at = sizeof(ACL);
  for (WORD i = 0; i < acl->AceCount; ++i) {
    WORD size = ReadWord(bytes + at + 2);
    AccessEntry entry;
    entry.type = bytes[at];
    entry.flags = bytes[at + 1];
    if (size < kAceHeader) return false;
    entry.mask = ReadDword(bytes + at + 4);
    size_t sidLength = SidLength(bytes + at + kAceHeader, size - kAceHeader);
    if (sidLength == 0) return false;
    entry.sid = SidText(bytes + at + kAceHeader);
    entries->push_back(entry);
    at += size;
  }
  return true;
}

bool ValidDescriptor(const SECURITY_DESCRIPTOR* descriptor, DWORD* error) {
  if (descriptor == nullptr) {
    *error = kErrorNoAccess;
    return false;
  }
  if (descriptor->Revision != SECURITY_DESCRIPTOR_REVISION) {
    *error = ERROR_UNKNOWN_REVISION;
    return false;
  }
  // Only the absolute form is modelled; the self-relative one holds offsets.
  if (descriptor->Control & SE_SELF_RELATIVE) {
    *error = ERROR_INVALID_SECURITY_DESCR;
    return false;
  }
  return true;
}

}  // namespace

bool TakeCreationSecurity(const SECURITY_ATTRIBUTES* security, FileSecurity* out, DWORD* error) {
  *out = FileSecurity();
  if (security == nullptr || security->lpSecurityDescriptor == nullptr) return true;
  if (security->nLength < sizeof(SECURITY_ATTRIBUTES)) {
    *error = ERROR_INVALID_PARAMETER;
    return false;
  }
  const SECURITY_DESCRIPTOR* descriptor =
      static_cast<const SECURITY_DESCRIPTOR*>(security->lpSecurityDescriptor);
  if (!ValidDescriptor(descriptor, error)) {
    if (*error == ERROR_UNKNOWN_REVISION) *error = ERROR_INVALID_SECURITY_DESCR;
    return false;
  }
  out->given = true;
  out->daclPresent = (descriptor->Control & SE_DACL_PRESENT) != 0;
  out->daclProtected = (descriptor->Control & SE_DACL_PROTECTED) != 0;
  if (out->daclPresent && descriptor->Dacl != nullptr && !DecodeAcl(descriptor->Dacl, &out->dacl)) {
    *error = ERROR_INVALID_ACL;
    return false;
  }
  return true;
}

BOOL WINAPI SimOpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
  Machine::State& state = ActiveState();
  CallScope call(state, "OpenProcessToken", {HexHandle(process), Hex(access), Pointer(token)});
  if (call.Failing()) return call.Return(FALSE);
  if (process != CurrentProcessHandle() && FindHandle(state, process, HandleKind::Process) == nullptr) {
    state.lastError = ERROR_INVALID_HANDLE;
    return call.Return(FALSE);
  }
  if (token == nullptr) {
    state.lastError = kErrorNoAccess;
    return call.Return(FALSE);
  }
  HandleEntry entry;
  entry.kind = HandleKind::Token;
  entry.access = access;
  *token = reinterpret_cast<HANDLE>(NewHandle(state, entry));
  state.lastError = 0;
  return call.Return(TRUE);
}

BOOL WINAPI SimGetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID buffer,
                                   DWORD size, PDWORD needed) {
  Machine::State& state = ActiveState();
  CallScope call(state, "GetTokenInformation",
                 {HexHandle(token), Hex(static_cast<uint32_t>(kind)), Pointer(buffer), Hex(size),
                  Pointer(needed)});
  if (call.Failing()) return call.Return(FALSE);
  HandleEntry* entry = FindHandle(state, token, HandleKind::Token);
  if (entry == nullptr) {
    state.lastError = ERROR_INVALID_HANDLE;
    return call.Return(FALSE);
  }
  if (!(entry->access & TOKEN_QUERY)) {
    state.lastError = ERROR_ACCESS_DENIED;
    return call.Return(FALSE);
  }
  // Only the token's user is modelled.
  if (kind != TokenUser) {
    state.lastError = ERROR_INVALID_PARAMETER;
    return call.Return(FALSE);
  }
  if (needed == nullptr) {
    state.lastError = kErrorNoAccess;
    return call.Return(FALSE);
  }
  std::vector<BYTE> sid = SidBytes(state.userSid);
  DWORD total = static_cast<DWORD>(sizeof(TOKEN_USER) + sid.size());
  *needed = total;
  if (buffer == nullptr || size < total) {
    state.lastError = ERROR_INSUFFICIENT_BUFFER;
    return call.Return(FALSE);
  }
  BYTE* bytes = static_cast<BYTE*>(buffer);
  std::memcpy(bytes + sizeof(TOKEN_USER), sid.data(), sid.size());
  TOKEN_USER user;
  user.User.Sid = bytes + sizeof(TOKEN_USER);
  user.User.Attributes = 0;
  std::memcpy(bytes, &user, sizeof user);
  state.lastError = 0;
  return call.Return(TRUE);
}

BOOL WINAPI SimInitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
  Machine::State& state = ActiveState();
  CallScope call(state, "InitializeSecurityDescriptor", {Pointer(descriptor), Hex(revision)});
  if (call.Failing()) return call.Return(FALSE);
  if (revision != SECURITY_DESCRIPTOR_REVISION) {
    state.lastError = ERROR_UNKNOWN_REVISION;
    return call.Return(FALSE);
  }
  if (descriptor == nullptr) {
    state.lastError = kErrorNoAccess;
    return call.Return(FALSE);
  }
  SECURITY_DESCRIPTOR empty = {};
  empty.Revision = SECURITY_DESCRIPTOR_REVISION;
  std::memcpy(descriptor, &empty, sizeof empty);
  return call.Return(TRUE);
}

BOOL WINAPI SimInitializeAcl(PACL acl, DWORD size, DWORD revision) {
  Machine::State& state = ActiveState();
  CallScope call(state, "InitializeAcl", {Pointer(acl), Hex(size), Hex(revision)});
  if (call.Failing()) return call.Return(FALSE);
  if (size < sizeof(ACL)) {
    state.lastError = ERROR_INSUFFICIENT_BUFFER;
    return call.Return(FALSE);
  }
  if (revision < kAclRevisionMin || revision > kAclRevisionMax || size > 0xFFFF) {
    state.lastError = ERROR_INVALID_PARAMETER;
    return call.Return(FALSE);
  }
  if (acl == nullptr) {
    state.lastError = kErrorNoAccess;
    return call.Return(FALSE);
  }
  // The header only: the space after it is the caller's, untouched.
  acl->AclRevision = static_cast<BYTE>(revision);
  acl->Sbz1 = 0;
  acl->AclSize = static_cast<WORD>(size & ~3u);
  acl->AceCount = 0;
  acl->Sbz2 = 0;
  return call.Return(TRUE);
}

BOOL WINAPI SimAddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid) {
  Machine::State& state = ActiveState();
  std::string sidArg = SidLength(sid) ? SidText(static_cast<const BYTE*>(sid)) : Pointer(sid);
  CallScope call(state, "AddAccessAllowedAce", {Pointer(acl), Hex(revision), Hex(mask), sidArg});
  if (call.Failing()) return call.Return(FALSE);
  size_t used = AclUsed(acl);
  if (used == 0) {
    state.lastError = ERROR_INVALID_ACL;
    return call.Return(FALSE);
  }
  if (revision < kAclRevisionMin || revision > kAclRevisionMax) {
    state.lastError = ERROR_UNKNOWN_REVISION;
    return call.Return(FALSE);
  }
  size_t sidLength = SidLength(sid);
  if (sidLength == 0) {
    state.lastError = ERROR_INVALID_SID;
    return call.Return(FALSE);
  }
  size_t aceSize = kAceHeader + sidLength;
  if (used + aceSize > acl->AclSize) {
    state.lastError = ERROR_ALLOTTED_SPACE_EXCEEDED;
    return call.Return(FALSE);
  }
  BYTE* ace = reinterpret_cast<BYTE*>(acl) + used;
  ace[0] = ACCESS_ALLOWED_ACE_TYPE;
  ace[1] = 0;
  WriteWord(ace + 2, static_cast<WORD>(aceSize));
  WriteDword(ace + 4, mask);
  std::memcpy(ace + kAceHeader, sid, sidLength);
  ++acl->AceCount;
  if (revision > acl->AclRevision) acl->AclRevision = static_cast<BYTE>(revision);
  return call.Return(TRUE);
}

BOOL WINAPI SimSetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL acl,
                                         BOOL defaulted) {
  Machine::State& state = ActiveState();
  CallScope call(state, "SetSecurityDescriptorDacl",
                 {Pointer(descriptor), Hex(static_cast<uint32_t>(present)), Pointer(acl),
                  Hex(static_cast<uint32_t>(defaulted))});
  if (call.Failing()) return call.Return(FALSE);
  SECURITY_DESCRIPTOR* sd = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  DWORD error = 0;
  if (!ValidDescriptor(sd, &error)) {
    state.lastError = error;
    return call.Return(FALSE);
  }
  WORD control = sd->Control & static_cast<WORD>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
  if (present) {
    control |= SE_DACL_PRESENT;
    if (defaulted) control |= SE_DACL_DEFAULTED;
    sd->Dacl = acl;
  } else {
    sd->Dacl = nullptr;
  }
  sd->Control = control;
  return call.Return(TRUE);
}

BOOL WINAPI SimSetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor,
                                            SECURITY_DESCRIPTOR_CONTROL ofInterest,
                                            SECURITY_DESCRIPTOR_CONTROL toSet) {
  Machine::State& state = ActiveState();
  CallScope call(state, "SetSecurityDescriptorControl",
                 {Pointer(descriptor), Hex(ofInterest), Hex(toSet)});
  if (call.Failing()) return call.Return(FALSE);
  SECURITY_DESCRIPTOR* sd = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  DWORD error = 0;
  if (!ValidDescriptor(sd, &error)) {
    state.lastError = error;
    return call.Return(FALSE);
  }
  if ((ofInterest | toSet) & ~kSettableControl) {
    state.lastError = ERROR_INVALID_PARAMETER;
    return call.Return(FALSE);
  }
  sd->Control = static_cast<WORD>((sd->Control & ~ofInterest) | (toSet & ofInterest));
  return call.Return(TRUE);
}

void Machine::SetUserSid(const std::string& sid) {
  SidBytes(sid);  // refuses what is not a SID
  state_->userSid = sid;
}

FileSecurity Machine::CreatedSecurity(const std::string& path) const {
  std::shared_ptr<Node> node = FindNode(*state_, path);
  if (!node) throw std::invalid_argument("sim: no such file or folder: " + path);
  return node->createdSecurity;
}

}  // namespace sim
