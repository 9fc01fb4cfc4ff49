; ${UninstallerRemovePrevious}: an upgrade that removes the earlier version
; only once the new one is in place. Before anything is written, the macro
; finds the earlier version by its uninstall entry and checks that the exe
; the entry names is this program's earlier uninstaller (ours,
; UninstallerRules::OurUninstaller; in the folder the entry's
; InstallLocation names; beside its INSTALL.LOG): anything else (another
; vendor's exe, an NSIS uninstaller) is neither run nor replaced, and the
; install stops before it writes anything, the entry as it was. Nothing of
; the earlier version changes then. ${UninstallerEnd}, once the new files,
; log, Uninstall.exe and entry are in place, removes what of the earlier
; version the new one did not install again (UninstallerRemoveEarlier): so
; a stopped or cancelled upgrade leaves the earlier install whole, and its
; entry still names it. An entry whose uninstaller is gone has nothing left
; to remove.

Var UninstallerJob         ; the job object the earlier uninstaller runs in
Var UninstallerProcess     ; that uninstaller's process, 0 when it did not start
Var UninstallerInJob       ; 1 when the job holds it (and what it starts)
!ifdef UNINSTALLER_KEY_NAME
  Var UninstallerRemovedExe  ; the earlier uninstaller of ours this upgrade removes, or ""
!endif

; Starts the command line on the stack suspended, puts the process into a
; new job object and lets it run; the job then holds every process it
; starts too: the uninstaller's removal script.
Function UninstallerStartInJob
  Exch $0      ; the command line
  Push $1
  Push $2
  Push $3
  Push $4
  System::Call "kernel32::CreateJobObjectW(p 0, p 0) p .s"
  Pop $UninstallerJob
  System::Alloc 68
  Pop $1
  System::Call "*$1(i 68)"    ; STARTUPINFOW.cb
  System::Call "*(p 0, p 0, i 0, i 0) p .r2"
  StrCpy $3 "$WINDIR"
  ; CREATE_SUSPENDED, and out of the installer's own job when it is in one
  ; that allows it (a job in a job needs Windows 8).
  System::Call "kernel32::CreateProcessW(p 0, w r0, p 0, p 0, i 0, i 0x01000004, p 0, w r3, p r1, p r2) i .r4"
  ${If} $4 = 0
    System::Call "kernel32::CreateProcessW(p 0, w r0, p 0, p 0, i 0, i 0x4, p 0, w r3, p r1, p r2) i .r4"
  ${EndIf}
  System::Free $1
  StrCpy $UninstallerProcess 0
  StrCpy $UninstallerInJob 0
  ${If} $4 <> 0
    System::Call "*$2(p .r3, p .r4, i, i)"
    StrCpy $UninstallerProcess $3
    System::Call "kernel32::AssignProcessToJobObject(p $UninstallerJob, p r3) i .r1"
    ${IfThen} $1 <> 0 ${|} StrCpy $UninstallerInJob 1 ${|}
    System::Call "kernel32::ResumeThread(p r4)"
    System::Call "kernel32::CloseHandle(p r4)"
  ${EndIf}
  System::Free $2
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Waits until every process of the job has ended (or the uninstaller
; itself, when Windows would not put it into the job), and pushes 1. One
; still running after UNINSTALLER_PREVIOUS_TIMEOUT seconds is ended, with
; the processes of its job, and 0 is pushed.
Function UninstallerWaitForJob
  Push $0
  Push $1
  Push $2
  Push $3
  ; JOBOBJECT_BASIC_ACCOUNTING_INFORMATION: ActiveProcesses after four
  ; times and two counts.
  System::Alloc 48
  Pop $1
  IntOp $2 ${UNINSTALLER_PREVIOUS_TIMEOUT} * 10
  StrCpy $0 1
  ${Do}
    ${If} $UninstallerInJob = 1
      System::Call "kernel32::QueryInformationJobObject(p $UninstallerJob, i 1, p r1, i 48, p 0) i .r3"
      System::Call "*$1(l, l, l, l, i, i, i .r3)"
    ${Else}
      ; WAIT_TIMEOUT while it runs.
      System::Call "kernel32::WaitForSingleObject(p $UninstallerProcess, i 0) i .r3"
      ${IfThen} $3 = 0x102 ${|} StrCpy $3 1 ${|}
    ${EndIf}
    ${IfThen} $3 = 0 ${|} ${Break} ${|}
    IntOp $2 $2 - 1
    ${If} $2 < 0
      ${If} $UninstallerInJob = 1
        System::Call "kernel32::TerminateJobObject(p $UninstallerJob, i 1)"
      ${Else}
        System::Call "kernel32::TerminateProcess(p $UninstallerProcess, i 1)"
      ${EndIf}
      StrCpy $0 0
      ${Break}
    ${EndIf}
    Sleep 100
  ${Loop}
  System::Free $1
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Runs the command line on the stack in a job object and waits until every
; process of the job has ended: the uninstaller and the removal script it
; starts. Returns the first process's exit code, "" when it could not
; start, "timeout" when it was ended.
Function UninstallerRunToTheEnd
  Exch $0
  Push $0
  Call UninstallerStartInJob
  ${If} $UninstallerProcess P<> 0
    Call UninstallerWaitForJob
    Pop $0
    ${If} $0 = 1
      System::Call "kernel32::GetExitCodeProcess(p $UninstallerProcess, *i .r0)"
    ${Else}
      StrCpy $0 "timeout"
    ${EndIf}
    System::Call "kernel32::CloseHandle(p $UninstallerProcess)"
  ${Else}
    StrCpy $0 ""
  ${EndIf}
  System::Call "kernel32::CloseHandle(p $UninstallerJob)"
  Exch $0
FunctionEnd

; Why the earlier version's uninstaller did not remove it, from its exit
; code on the stack ("" when it could not start); "" when it did: removed,
; or removed with the user's own files left.
Function UninstallerPreviousFailure
  Exch $0
  ${If} $0 == ""
    StrCpy $0 "$(UninstallerTextPreviousNotStarted)"
  ${ElseIf} $0 == "timeout"
    StrCpy $0 "$(UninstallerTextPreviousEnded)"
  ${ElseIf} $0 = ${UNINSTALLER_EXIT_REMOVED}
  ${OrIf} $0 = ${UNINSTALLER_EXIT_LEFTOVERS}
    StrCpy $0 ""
  ${ElseIf} $0 = ${UNINSTALLER_EXIT_ANSWERED_NO}
    StrCpy $0 "$(UninstallerTextPreviousCancelled)"
  ${ElseIf} $0 = ${UNINSTALLER_EXIT_CANNOT_RUN}
    StrCpy $0 "$(UninstallerTextPreviousCannotRun)"
  ${ElseIf} $0 = ${UNINSTALLER_EXIT_RIGHTS_REFUSED}
    StrCpy $0 "$(UninstallerTextPreviousRights)"
  ${Else}
    StrCpy $0 "$(UninstallerTextPreviousOtherCode)"
  ${EndIf}
  Exch $0
FunctionEnd

; Why the uninstaller on the stack, which an uninstall entry names (below
; it, the plugin's word: named, or elsewhere when it lies outside the
; folder the entry's InstallLocation gives, $1 here), is not this program's
; earlier one; "" when it is: ours, in that folder, with its INSTALL.LOG
; beside it.
Function UninstallerNotPrevious
  Exch $0      ; the exe
  Exch
  Exch $2      ; the plugin's word
  Push $3
  UninstallerRules::OurUninstaller "$0"
  Pop $3
  ${If} $3 = ${UNINSTALLER_NOT_OURS}
    StrCpy $0 "$(UninstallerTextNotThisUninstaller)"
  ${ElseIf} $2 == "elsewhere"
    StrCpy $0 "$(UninstallerTextNotInEntryFolder)"
  ${Else}
    Push $0
    Call UninstallerParent
    Pop $2
    StrCpy $0 ""
    ${IfNot} ${FileExists} "$2\${UNINSTALLER_LOG_NAME}"
      StrCpy $0 "$(UninstallerTextNoLogBeside)"
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
  Exch $0
FunctionEnd

; Finds the earlier version's uninstaller (above), or stops the install;
; changes nothing.
Function UninstallerRemovePrevious
  !ifdef UNINSTALLER_KEY_NAME
  ${If} $UninstallerState != ""
    Push "$(UninstallerTextRemovePreviousLate)"
    Call UninstallerFail
  ${EndIf}
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $UninstallerEarlierExe ""
  StrCpy $3 "${UNINSTALLER_ENTRY_PARENT}\${UNINSTALLER_KEY_NAME}"
  SetRegView 32
  ReadRegStr $1 ${UNINSTALLER_ENTRY_ROOT} $3 "InstallLocation"
  SetRegView lastused
  ; The uninstaller the entry names, read by the exe's own rule.
  UninstallerRules::EntryUninstaller "${_UninstallerEntryRoot}" "${UNINSTALLER_KEY_NAME}"
  Pop $0       ; none, named, elsewhere or unreadable
  Pop $2       ; the exe
  ${If} $0 == "unreadable"
    Push "$(UninstallerTextPreviousUnreadable)"
    Call UninstallerFail
  ${ElseIf} $0 != "none"
  ${AndIfNot} ${FileExists} $2
    DetailPrint "The uninstall entry ${UNINSTALLER_ENTRY_ROOT}\$3 names $2, which is gone: there is no earlier uninstaller to run"
  ${ElseIf} $0 != "none"
    Push $0
    Push $2
    Call UninstallerNotPrevious
    Pop $0
    ${If} $0 != ""
      Push "$(UninstallerTextNotPrevious)"
      Call UninstallerFail
    ${EndIf}
    StrCpy $UninstallerEarlierExe $2
    UninstallerRules::OurUninstaller "$2"
    Pop $UninstallerEarlierFlags
    DetailPrint "The earlier version ($2) goes once this one is in place"
    ; The entry may name it until the new entry is written.
    StrCpy $UninstallerRemovedExe $2
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
  !endif
FunctionEnd

; Tells that the earlier version in the folder on the stack was not removed
; whole, and why (below it). The new version stays installed: the earlier
; one's entry is already the new one's, so only this message says it.
Function UninstallerEarlierStays
  Exch $0      ; the earlier folder
  Exch
  Exch $1      ; why
  StrCpy $0 "$(UninstallerTextEarlierStays)"
  DetailPrint "$0"
  MessageBox MB_OK|MB_ICONEXCLAMATION "$0" /SD IDOK
  Pop $1
  Pop $0
FunctionEnd

; The earlier version's settings key of an uninstaller from before the
; configuration, when the new version keeps its settings elsewhere: nobody
; reads it any more.
Function UninstallerDropUnconfiguredSettings
  Push $0
  Push $1
  StrCpy $0 "${UNINSTALLER_DEFAULT_SETTINGS_PARENT}\${UNINSTALLER_KEY_NAME}"
  StrCpy $1 0
  !ifdef UNINSTALLER_SETTINGS_KEY
    UninstallerRules::SameName "$0" "${UNINSTALLER_SETTINGS_KEY}\$UninstallerKey"
    Pop $1
  !endif
  ${If} $1 = 0
    DeleteRegKey /ifnosubkeys HKCU $0
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; The earlier version's files that the new version does not install again:
; their lines ($0) from the earlier log ($1), deleted by the uninstaller's
; rules. In $INSTDIR the plugin deletes them (the earlier Uninstall.exe is
; the new one now); in another folder ($2) the earlier uninstaller runs over
; a log of those lines alone, with /S /UPGRADE, which keeps the settings
; key: this installer's exe, which knows the switch, in its place. Pushes
; why the earlier version was not removed whole, "" when it was.
Function UninstallerDeleteEarlierOnly
  Push $3
  Push $4
  UninstallerRules::EarlierOnly "$1" "$INSTDIR\${UNINSTALLER_LOG_NAME}" "$0"
  Pop $3       ; done, failed or unreadable
  Pop $4       ; how many lines
  ${If} $3 != "done"
    StrCpy $3 "$(UninstallerTextEarlierLogUnread)"
  ${ElseIf} $2 == "$INSTDIR"
    UninstallerRules::RollBack "$0" "" "$INSTDIR"
    Pop $3
    StrCpy $3 ""
  ${ElseIf} $4 = 0
    ; Nothing of it is left to delete but its uninstaller and log.
    Delete "$UninstallerEarlierExe"
    Delete "$2\${UNINSTALLER_LOG_NAME}"
    RMDir "$2"
    StrCpy $3 ""
  ${Else}
    ; Run over its whole log, the earlier uninstaller would delete what the
    ; new version installed again: nothing runs unless the log is replaced.
    ClearErrors
    CopyFiles /SILENT "$0" "$2\${UNINSTALLER_LOG_NAME}"
    ${If} ${Errors}
      StrCpy $3 "$(UninstallerTextEarlierLogNotRewritten)"
      Goto done
    ${EndIf}
    StrCpy $UninstallerTarget $UninstallerEarlierExe
    Call UninstallerPlaceExe
    ${If} ${Errors}
      StrCpy $3 "$(UninstallerTextEarlierExeNotReplaced)"
      Goto done
    ${EndIf}
    DetailPrint "Removing the earlier version: $\"$UninstallerEarlierExe$\" /S /UPGRADE"
    Push '"$UninstallerEarlierExe" /S /UPGRADE'
    Call UninstallerRunToTheEnd
    Pop $3
    DetailPrint "The earlier version's uninstaller ended with exit code $3"
    Push $3
    Call UninstallerPreviousFailure
    Pop $3
    ${IfThen} $3 != "" ${|} StrCpy $3 "$(UninstallerTextEarlierUninstallerFailed)" ${|}
  ${EndIf}
  done:
  Pop $4
  Exch $3
FunctionEnd

; After the new version is in place (UninstallerEnd): the earlier version's
; files that the new one did not install again go, then its uninstaller
; and log when they lie in another folder. Every one of those files must be
; gone afterwards, or a message names the first that stays (an exit code of
; 145 alone cannot tell a logged file that stays from the user's own); in
; $INSTDIR their lines are carried into the new log then, for the
; uninstall. The earlier entry has the same name as the new one, which
; replaced it.
Function UninstallerRemoveEarlier
  ${If} $UninstallerEarlierExe == ""
    Return
  ${EndIf}
  Push $0
  Push $1
  Push $2
  Call UninstallerLeaveOutDir
  Push $UninstallerEarlierExe
  Call UninstallerParent
  Pop $2
  StrCpy $1 "$2\${UNINSTALLER_LOG_NAME}"
  UninstallerRules::SameName "$2" "$INSTDIR"
  Pop $0
  ${If} $0 = 1
    ; The log as it was before this install began.
    StrCpy $2 "$INSTDIR"
    StrCpy $1 $UninstallerPrevious
  ${EndIf}
  InitPluginsDir
  StrCpy $0 "$PLUGINSDIR\earlier-only.log"
  Call UninstallerDeleteEarlierOnly
  Pop $1
  ${If} $1 == ""
    UninstallerRules::LoggedFileLeft "$0"
    Pop $1
    ${If} $1 != ""
      StrCpy $1 "$(UninstallerTextEarlierFileStays)"
      ${If} $2 == "$INSTDIR"
        ; The lines go into the new log, so that the uninstall removes them.
        Push $0
        Call UninstallerCarryLog
        Pop $2
        ${IfThen} $2 == "done" ${|} StrCpy $1 "$(UninstallerTextEarlierFileCarried)" ${|}
        StrCpy $2 "$INSTDIR"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $1 != ""
    Push $1
    Push $2
    Call UninstallerEarlierStays
  ${EndIf}
  ${If} $UninstallerEarlierFlags = ${UNINSTALLER_OURS_UNCONFIGURED}
    Call UninstallerDropUnconfiguredSettings
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
