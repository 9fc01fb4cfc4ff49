; ${UninstallerRemovePrevious}: the earlier version's uninstaller, from its
; uninstall entry, run silently to its end, when it is this program's (ours,
; UninstallerRules::OurUninstaller; in the folder the entry's
; InstallLocation names; beside its INSTALL.LOG): anything else that the
; entry names (another vendor's exe, an NSIS uninstaller) is neither run nor
; replaced, and the install stops before it writes anything, the entry as
; it was. One of ours that would show a box in /S or leave emptied folders,
; as those from before the configuration do, is first replaced by this
; installer's Uninstall.exe, which reads the same log. An uninstall that does
; not end with 0 or 145 stops the install too, before the new entry is
; written: the earlier one still names its folder. An entry whose
; uninstaller is gone has nothing left to run.

Var UninstallerJob         ; the job object the earlier uninstaller runs in
Var UninstallerProcess     ; that uninstaller's process, 0 when it did not start
Var UninstallerInJob       ; 1 when the job holds it (and what it starts)
!ifdef UNINSTALLER_KEY_NAME
  Var UninstallerRemovedExe  ; the earlier uninstaller of ours that ran to its end, or ""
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
; itself, when Windows would not put it into the job). One still running
; after UNINSTALLER_PREVIOUS_TIMEOUT seconds is ended, with the processes
; of its job, and the install stops (the command line on the stack names it).
Function UninstallerWaitForJob
  Exch $0
  Push $1
  Push $2
  Push $3
  ; JOBOBJECT_BASIC_ACCOUNTING_INFORMATION: ActiveProcesses after four
  ; times and two counts.
  System::Alloc 48
  Pop $1
  IntOp $2 ${UNINSTALLER_PREVIOUS_TIMEOUT} * 10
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
      System::Free $1
      Push "$(UninstallerTextPreviousTimeout)"
      Call UninstallerFail
    ${EndIf}
    Sleep 100
  ${Loop}
  System::Free $1
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Runs the command line on the stack in a job object and waits until every
; process of the job has ended: the uninstaller and the removal script it
; starts. Returns the first process's exit code, "" when it could not start.
Function UninstallerRunToTheEnd
  Exch $0
  Push $0
  Call UninstallerStartInJob
  ${If} $UninstallerProcess P<> 0
    Push $0
    Call UninstallerWaitForJob
    System::Call "kernel32::GetExitCodeProcess(p $UninstallerProcess, *i .r0)"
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

; Replaces the earlier version's uninstaller on top of the stack, ours,
; whose flags are below it, by this installer's when it would show a box in
; /S or leave emptied folders, as one from before the configuration does.
Function UninstallerReplaceBoxedPrevious
  Exch $0      ; the exe
  Exch
  Exch $1      ; its flags
  Push $2
  Push $3
  IntOp $2 ${UNINSTALLER_CONFIG_QUIET_SILENT} | ${UNINSTALLER_CONFIG_REMOVES_FOLDERS}
  IntOp $3 $1 & $2
  ${If} $1 = ${UNINSTALLER_OURS_UNCONFIGURED}
  ${OrIf} $3 <> $2
    DetailPrint "Replacing the earlier version's $0 by this one's, which removes it without a box"
    StrCpy $UninstallerTarget $0
    Call UninstallerPlaceExe
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Runs the earlier version's uninstaller (above), or stops the install.
Function UninstallerRemovePrevious
  !ifdef UNINSTALLER_KEY_NAME
  ${If} $UninstallerState != ""
    Push "UninstallerRemovePrevious comes before UninstallerBegin"
    Call UninstallerFail
  ${EndIf}
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Call UninstallerLeaveOutDir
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
    UninstallerRules::OurUninstaller "$2"
    Pop $4
    Push $4
    Push $2
    Call UninstallerReplaceBoxedPrevious
    DetailPrint "Removing the earlier version: $\"$2$\" /S"
    Push '"$2" /S'
    Call UninstallerRunToTheEnd
    Pop $0
    DetailPrint "The earlier version's uninstaller ended with exit code $0"
    Push $0
    Call UninstallerPreviousFailure
    Pop $1
    ${If} $1 != ""
      Push "$(UninstallerTextPreviousFailed)"
      Call UninstallerFail
    ${EndIf}
    StrCpy $UninstallerRemovedExe $2
    ${If} $4 = ${UNINSTALLER_OURS_UNCONFIGURED}
      ; An uninstaller from before the configuration removed this key.
      DeleteRegKey /ifnosubkeys HKCU "${UNINSTALLER_DEFAULT_SETTINGS_PARENT}\${UNINSTALLER_KEY_NAME}"
    ${EndIf}
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
  !endif
FunctionEnd
