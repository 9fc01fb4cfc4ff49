/* A Wine tests' helper: prints the access list of a file as the system
 * reports it, and the running user.
 *
 *   file_security PATH
 *     user SID
 *     control HEX            (the descriptor's control bits; 0x1000 protected)
 *     ace TYPE FLAGS MASK SID   (one line per entry, hex, in the list's order)
 *     or "nodacl" when the descriptor has no access list.
 *     Returns 0, or 2 when the file's security cannot be read.
 */
#include <windows.h>
#include <sddl.h>
#include <stdio.h>

static void PrintSid(PSID sid) {
  char *text = NULL;
  if (ConvertSidToStringSidA(sid, &text)) {
    printf("%s", text);
    LocalFree(text);
  } else {
    printf("?");
  }
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: file_security PATH\n");
    return 2;
  }

  HANDLE token;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    union {
      TOKEN_USER user;
      BYTE space[256];
    } info;
    DWORD needed;
    if (GetTokenInformation(token, TokenUser, &info, sizeof info, &needed)) {
      printf("user ");
      PrintSid(info.user.User.Sid);
      printf("\n");
    }
    CloseHandle(token);
  }

  static BYTE buffer[65536];
  DWORD needed = 0;
  if (!GetFileSecurityA(argv[1], DACL_SECURITY_INFORMATION, buffer, sizeof buffer, &needed)) {
    fprintf(stderr, "file_security: GetFileSecurityA failed (%lu)\n", GetLastError());
    return 2;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(buffer, &control, &revision);
  printf("control %04x\n", (unsigned)control);

  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = NULL;
  if (!GetSecurityDescriptorDacl(buffer, &present, &acl, &defaulted) || !present || !acl) {
    printf("nodacl\n");
    return 0;
  }
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    ACE_HEADER *ace;
    if (!GetAce(acl, i, (void **)&ace)) break;
    ACCESS_ALLOWED_ACE *allowed = (ACCESS_ALLOWED_ACE *)ace;
    printf("ace %02x %02x %08lx ", ace->AceType, ace->AceFlags, (unsigned long)allowed->Mask);
    PrintSid(&allowed->SidStart);
    printf("\n");
  }
  return 0;
}
