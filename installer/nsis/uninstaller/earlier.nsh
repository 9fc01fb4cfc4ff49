; An earlier install in $INSTDIR. Before the first line is written, what
; $INSTDIR already holds of an uninstaller must be this program's earlier
; install, else the install stops: an Uninstall.exe must be ours
; (UninstallerRules::OurUninstaller), and an INSTALL.LOG is adopted only when
; its first line gives this program's name (as the uninstaller reads it),
; our Uninstall.exe lies beside it, and this program's uninstall entry names
; $INSTDIR (only an administrator writes it; anyone may make a folder at a
; drive's root and put a log there). At the end its lines that name what it
; put in place are carried into the new log, by the plugin.

Function UninstallerCheckEarlier
  Push $0
  Push $1
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER_EXE_NAME}"
    UninstallerRules::OurUninstaller "$INSTDIR\${UNINSTALLER_EXE_NAME}"
    Pop $0
    ${If} $0 = ${UNINSTALLER_NOT_OURS}
      Push "$(UninstallerTextNotOurExe)"
      Call UninstallerFail
    ${EndIf}
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER_LOG_NAME}"
    UninstallerRules::LogProgramName "$INSTDIR\${UNINSTALLER_LOG_NAME}"
    Pop $1
    UninstallerRules::SameName "$1" "$UninstallerName"
    Pop $0
    ${If} $1 == ""
      StrCpy $1 "$(UninstallerTextLogNamesNoProgram)"
    ${ElseIf} $0 = 0
      StrCpy $1 "$(UninstallerTextLogOfOther)"
    ${ElseIfNot} ${FileExists} "$INSTDIR\${UNINSTALLER_EXE_NAME}"
      StrCpy $1 "$(UninstallerTextLogNoExe)"
    ${Else}
      UninstallerRules::EntryOwner "${_UninstallerEntryRoot}" "$UninstallerKey" "$INSTDIR\${UNINSTALLER_EXE_NAME}"
      Pop $0
      StrCpy $1 ""
      ${IfThen} $0 != "this" ${|} StrCpy $1 "$(UninstallerTextLogEntryElsewhere)" ${|}
    ${EndIf}
    ${If} $1 != ""
      Push "$(UninstallerTextNotEarlierLog)"
      Call UninstallerFail
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; Tells in the details why a line of the earlier log was left out: the
; plugin's verdict on top of the stack, the line below it.
Function UninstallerLeftOut
  Exch $0      ; the verdict
  Exch
  Exch $1      ; the line
  ${If} $0 == "long"
    StrCpy $0 "it is longer than the ${UNINSTALLER_LINE_MAX} bytes the uninstaller reads"
  ${ElseIf} $0 == "notaswritten"
    StrCpy $0 "it does not read back as written in the ANSI code page"
  ${ElseIf} $0 == "notwhole"
    StrCpy $0 "it shares its line with more, split by a character that ends a line for the uninstaller"
  ${ElseIf} $0 == "wildcard"
    StrCpy $0 "it holds a character that no file name has"
  ${ElseIf} $0 == "uninstaller"
    StrCpy $0 "the uninstaller and its log are not logged"
  ${ElseIf} $0 == "notshortcut"
    StrCpy $0 "it lies directly in a shortcut folder and is no shortcut (.lnk or .url)"
  ${Else}
    StrCpy $0 "it lies outside $INSTDIR and the shortcut folders"
  ${EndIf}
  DetailPrint "Left out of the new log, as $0: $1"
  Pop $1
  Pop $0
FunctionEnd

; The lines of the log on the stack (an earlier install's) that this install
; did not write go into the new log, so that the uninstall removes the files
; of every version, but only those that name what that install put in
; place, below $INSTDIR or a shortcut (.lnk, .url) directly in a shortcut
; folder ($SMPROGRAMS, $DESKTOP: all users' and the current user's), each judged as the
; uninstaller will read it (the plugin: uninstall/installer_logs.h). The
; install's details say which lines were left out and why. Returns done,
; full, failed or unreadable.
Function UninstallerCarryLog
  Exch $5      ; the earlier log
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  ${If} ${ShellVarContextAll}
    StrCpy $0 all
  ${Else}
    StrCpy $0 current
  ${EndIf}
  SetShellVarContext current
  StrCpy $1 $SMPROGRAMS
  StrCpy $2 $DESKTOP
  SetShellVarContext all
  StrCpy $3 $SMPROGRAMS
  StrCpy $4 $DESKTOP
  ${If} $0 == current
    SetShellVarContext current
  ${EndIf}
  UninstallerRules::CarryEarlierLog "$5" "$INSTDIR\${UNINSTALLER_LOG_NAME}" "$INSTDIR" "$1" "$2" "$3" "$4"
  Pop $5       ; done, full, failed or unreadable
  Pop $1       ; how many were left out
  ${For} $2 1 $1
    Call UninstallerLeftOut
  ${Next}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
  Exch $5
FunctionEnd

; The earlier install's lines carried into the new log (above), or the
; install stops.
Function UninstallerCarryPrevious
  ${If} $UninstallerPrevious == ""
    Return
  ${EndIf}
  Push $UninstallerPrevious
  Call UninstallerCarryLog
  Exch $0
  ${If} $0 != "done"
    Push "$(UninstallerTextCarryFailed)"
    Call UninstallerFail
  ${EndIf}
  Pop $0
FunctionEnd
