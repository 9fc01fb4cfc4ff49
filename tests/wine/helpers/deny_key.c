/* A Wine tests' helper: takes write access to a registry key away from
 * everyone, as a key written by an administrator looks to a limited account.
 *
 *   deny_key HKLM|HKCU PATH
 *     Opens PATH (in the 32-bit view, this being a 32-bit program) and gives
 *     it an access list that denies Everyone every right to change the key
 *     or its access list, and allows reading. Then opens it again with
 *     KEY_ALL_ACCESS, as the uninstaller does, and prints that result:
 *       denied KEY_ALL_ACCESS=5
 *     Returns 0 when that open was refused with ERROR_ACCESS_DENIED, 1 when
 *     it was not, 2 when the key could not be opened or changed.
 *
 * The access list lasts as long as the prefix's wineserver keeps the registry.
 */
#include <windows.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: deny_key HKLM|HKCU PATH\n");
    return 2;
  }
  HKEY root = strcmp(argv[1], "HKCU") == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;

  HKEY key;
  LONG result = RegOpenKeyExA(root, argv[2], 0, READ_CONTROL | WRITE_DAC, &key);
  if (result != ERROR_SUCCESS) {
    fprintf(stderr, "deny_key: RegOpenKeyExA failed (%ld)\n", result);
    return 2;
  }

  SID_IDENTIFIER_AUTHORITY world = {SECURITY_WORLD_SID_AUTHORITY};
  PSID everyone = NULL;
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) {
    fprintf(stderr, "deny_key: AllocateAndInitializeSid failed (%lu)\n", GetLastError());
    return 2;
  }
  DWORD aclBuffer[128];
  PACL acl = (PACL)aclBuffer;
  DWORD denied = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC |
                 WRITE_OWNER;
  SECURITY_DESCRIPTOR descriptor;
  if (!InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION) ||
      !AddAccessDeniedAce(acl, ACL_REVISION, denied, everyone) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, everyone) ||
      !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE)) {
    fprintf(stderr, "deny_key: building the access list failed (%lu)\n", GetLastError());
    return 2;
  }
  result = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor);
  RegCloseKey(key);
  FreeSid(everyone);
  if (result != ERROR_SUCCESS) {
    fprintf(stderr, "deny_key: RegSetKeySecurity failed (%ld)\n", result);
    return 2;
  }

  char keyClass[1] = {'\0'};
  DWORD disposition;
  result = RegCreateKeyExA(root, argv[2], 0, keyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           NULL, &key, &disposition);
  if (result == ERROR_SUCCESS) RegCloseKey(key);
  printf("denied KEY_ALL_ACCESS=%ld\n", result);
  return result == ERROR_ACCESS_DENIED ? 0 : 1;
}
