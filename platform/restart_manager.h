// The Restart Manager's types and functions (rstrtmgr.dll), which tell the
// programs that hold a file open. The exe loads the library itself, from the
// system folder and only when it is there, so these are declared here, with
// the layout of the Windows SDK, on every side.
#ifndef PLATFORM_RESTART_MANAGER_H
#define PLATFORM_RESTART_MANAGER_H

#include "platform/win_types.h"

// The library's name in the system folder.
constexpr char kRestartManagerLibrary[] = "\\rstrtmgr.dll";

// CCH_RM_SESSION_KEY + 1, CCH_RM_MAX_APP_NAME + 1, CCH_RM_MAX_SVC_NAME + 1.
constexpr int kRmSessionKeySize = 33;
constexpr int kRmAppNameSize = 256;
constexpr int kRmServiceNameSize = 64;

// RM_UNIQUE_PROCESS.
struct RmUniqueProcess {
  DWORD processId;
  FILETIME startTime;
};

// RM_PROCESS_INFO: one program that holds a registered file.
struct RmProcessInfo {
  RmUniqueProcess process;
  WCHAR appName[kRmAppNameSize];
  WCHAR serviceShortName[kRmServiceNameSize];
  DWORD applicationType;  // RM_APP_TYPE
  DWORD appStatus;
  DWORD sessionId;
  BOOL restartable;
};
static_assert(sizeof(RmProcessInfo) == 668, "RM_PROCESS_INFO's layout");

// RmStartSession, RmRegisterResources, RmGetList and RmEndSession. Each
// returns ERROR_SUCCESS or an error code. RmGetList fills list[*count] and
// sets *count to the programs listed; ERROR_MORE_DATA, with *needed, when
// they do not fit (the list is then not filled).
typedef DWORD(WINAPI* RmStartSessionFunction)(DWORD* session, DWORD flags, WCHAR* sessionKey);
typedef DWORD(WINAPI* RmRegisterResourcesFunction)(DWORD session, UINT fileCount,
                                                   LPCWSTR* fileNames, UINT processCount,
                                                   RmUniqueProcess* processes, UINT serviceCount,
                                                   LPCWSTR* serviceNames);
typedef DWORD(WINAPI* RmGetListFunction)(DWORD session, UINT* needed, UINT* count,
                                         RmProcessInfo* list, DWORD* rebootReasons);
typedef DWORD(WINAPI* RmEndSessionFunction)(DWORD session);

#endif  // PLATFORM_RESTART_MANAGER_H
