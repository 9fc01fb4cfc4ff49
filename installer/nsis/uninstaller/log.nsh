; INSTALL.LOG, from ${UninstallerBegin} to ${UninstallerEnd}: $INSTDIR
; checked before anything is written, then one line for each file, each
; path judged by the uninstaller's own rules (UninstallerRules::JudgePath)
; before it is written, the first naming the program. NSIS 3 installers are
; Unicode, and FileWrite turns text into the ANSI code page with best fit:
; a path is written only once the plugin found it has an exact ANSI form,
; which FileWrite then gives byte for byte.

Var UninstallerState       ; "", then "begun", "logging" from the first file on, "done"
Var UninstallerLog         ; the open INSTALL.LOG
Var UninstallerMainFile    ; the first logged path
Var UninstallerName        ; the program name taken from it
Var UninstallerKey         ; the name of the keys: UNINSTALLER_KEY_NAME or the program name
Var UninstallerPlacedExe   ; 1 once UninstallerEnd put Uninstall.exe where there was none
Var UninstallerPrevious    ; the earlier install's log, saved in $PLUGINSDIR, or ""
Var UninstallerMadeFolder  ; the outermost folder of $INSTDIR that this install made, or ""
Var UninstallerWasEmpty    ; 1 when $INSTDIR was missing or empty at the start
Var UninstallerProtected   ; 1 once $INSTDIR has the access list of its own
Var UninstallerKeptCount   ; how many files an install over an earlier one saved before overwriting
Var UninstallerCountedCount ; how many SharedDLLs counts this install raised (shared.ini)
Var UninstallerMadeCount   ; how many folders UninstallerFolder made (shared.ini)
Var UninstallerEarlierExe  ; ${UninstallerRemovePrevious}'s earlier Uninstall.exe, ours; "" for none
Var UninstallerEarlierFlags ; what OurUninstaller said of it

; Stops the install (UninstallerFail) because the path on top of the stack
; may not be logged: below it the plugin's verdict, then its detail (the
; path's bytes, or the code page). It never returns, so it keeps no register.
Function UninstallerRefusePath
  Pop $0       ; the path
  Pop $1       ; the verdict
  Pop $2       ; its detail
  ${If} $1 == "codepage"
    StrCpy $0 "$(UninstallerTextPathCodePage)"
  ${ElseIf} $1 == "long"
    StrCpy $0 "$(UninstallerTextPathLong)"
  ${ElseIf} $1 == "wildcard"
    StrCpy $0 "$(UninstallerTextPathWildcard)"
  ${ElseIf} $1 == "notfull"
    StrCpy $0 "$(UninstallerTextPathNotFull)"
  ${ElseIf} $1 == "notbelow"
    StrCpy $0 "$(UninstallerTextPathNotBelow)"
  ${ElseIf} $1 == "uninstaller"
    StrCpy $0 "$(UninstallerTextPathUninstaller)"
  ${Else}
    StrCpy $0 "$(UninstallerTextPathRoot)"
  ${EndIf}
  Push $0
  Call UninstallerFail
FunctionEnd

; Checks $INSTDIR (no drive's or share's root, an exact ANSI form, Uninstall.exe within
; the line limit) and the names the configured exe converts, and notes what
; of $INSTDIR this install is about to make.
Function UninstallerBegin
  Push $0
  Push $1
  ${If} $UninstallerState == "logging"
    Push "$(UninstallerTextBeginTwice)"
    Call UninstallerFail
  ${EndIf}
  !ifdef UNINSTALLER_PER_USER
    ; The user's own Start menu, desktop and folders: a per-user install
    ; may not write the all-users ones.
    SetShellVarContext current
  !endif
  StrCpy $UninstallerState ""
  StrCpy $UninstallerMainFile ""
  StrCpy $UninstallerPrevious ""
  StrCpy $UninstallerKeptCount 0
  StrCpy $UninstallerCountedCount 0
  StrCpy $UninstallerMadeCount 0
  StrCpy $UninstallerProtected 0
  StrCpy $UninstallerPlacedExe 0
  UninstallerRules::JudgeInstallFolder "$INSTDIR"
  Pop $0
  Pop $1
  ; A drive's or a share's root stops the install before anything is noted.
  ${If} $0 == "root"
    Push $1
    Push $0
    Push "$INSTDIR"
    Call UninstallerRefusePath
  ${EndIf}
  Call UninstallerNoteMadeFolders
  StrCpy $UninstallerState "begun"
  ${If} $0 != "logged"
    Push $1
    Push $0
    Push "$INSTDIR\${UNINSTALLER_EXE_NAME}"
    Call UninstallerRefusePath
  ${EndIf}
  Call UninstallerCheckNames
  Pop $1
  Pop $0
FunctionEnd

; The full path on top of the stack, in the place below it ("below" the
; install folder, or "anywhere"), judged and written to the log; the first
; one as the main file, which names the program.
Function UninstallerLogChecked
  Exch $0      ; the path
  Exch
  Exch $1      ; the place
  Push $2
  UninstallerRules::JudgePath "$INSTDIR" "$0" "$1"
  Pop $1
  Pop $2
  ${If} $1 != "logged"
    Push $2
    Push $1
    Push $0
    Call UninstallerRefusePath
  ${EndIf}
  ${If} $UninstallerState == "begun"
    StrCpy $UninstallerMainFile $0
    UninstallerRules::ProgramName "$0"
    Pop $UninstallerName
    ${If} $UninstallerName == ""
      Push "$(UninstallerTextMainFileNoName)"
      Call UninstallerFail
    ${EndIf}
    !ifdef UNINSTALLER_KEY_NAME
      StrCpy $UninstallerKey "${UNINSTALLER_KEY_NAME}"
    !else
      StrCpy $UninstallerKey $UninstallerName
    !endif
    Call UninstallerStartLog
  ${EndIf}
  FileWrite $UninstallerLog "$0$\r$\n"
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Over an earlier install, the file on the stack, which File is about to
; overwrite, is copied into $PLUGINSDIR first, so that a stopped upgrade
; puts the earlier version's bytes back (UninstallerRestoreKept). Its path
; has an exact ANSI form (JudgePath), so the ANSI list of them holds it.
Function UninstallerKeepEarlierFile
  Exch $0
  ${If} $UninstallerPrevious != ""
  ${AndIf} ${FileExists} "$0"
  ${AndIfNot} ${FileExists} "$0\*"
    IntOp $UninstallerKeptCount $UninstallerKeptCount + 1
    CreateDirectory "$PLUGINSDIR\kept"
    CopyFiles /SILENT "$0" "$PLUGINSDIR\kept\$UninstallerKeptCount"
    WriteINIStr "$PLUGINSDIR\kept.ini" "kept" "$UninstallerKeptCount" "$0"
  ${EndIf}
  Pop $0
FunctionEnd

; The name of the file that File installs from the source on the stack:
; what follows its last backslash or slash, as File names it.
Function UninstallerSourceName
  Exch $0
  Push $1
  Push $2
  StrLen $1 $0
  ${Do}
    IntOp $1 $1 - 1
    StrCpy $2 $0 1 $1
    ${If} $1 < 0
    ${OrIf} $2 == "\"
    ${OrIf} $2 == "/"
      ${Break}
    ${EndIf}
  ${Loop}
  IntOp $1 $1 + 1
  StrCpy $0 $0 "" $1
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The source on the stack names the file that File puts into $OUTDIR: logs
; $OUTDIR\name, which must be a plain path below $INSTDIR.
Function UninstallerLogSource
  Exch $0
  ${If} $UninstallerState != "begun"
  ${AndIf} $UninstallerState != "logging"
    Push "$(UninstallerTextFileOutside)"
    Call UninstallerFail
  ${EndIf}
  Push $0
  Call UninstallerSourceName
  Pop $0
  Push "below"
  Push "$OUTDIR\$0"
  Call UninstallerLogChecked
  Push "$OUTDIR\$0"
  Call UninstallerFileFree
  Push "$OUTDIR\$0"
  Call UninstallerKeepEarlierFile
  Pop $0
FunctionEnd

; A full path on the stack (C:\... or \\server\share\...) of a file that the
; script makes itself.
Function UninstallerLogPath
  Exch $0
  ${If} $UninstallerState != "logging"
    Push "$(UninstallerTextLogPathOutside)"
    Call UninstallerFail
  ${EndIf}
  Push "anywhere"
  Push $0
  Call UninstallerLogChecked
  Pop $0
FunctionEnd

; Before the first line is written: what $INSTDIR holds is checked, the
; uninstall entry of the key name, the folders on the way, and this
; program's earlier log kept, to carry its lines into the new log. Then the
; folder is made, protected and the log opened.
Function UninstallerStartLog
  Call UninstallerCheckEarlier
  Call UninstallerCheckEntry
  Call UninstallerCheckNoLink
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER_LOG_NAME}"
    InitPluginsDir
    StrCpy $UninstallerPrevious "$PLUGINSDIR\previous.log"
    CopyFiles /SILENT "$INSTDIR\${UNINSTALLER_LOG_NAME}" "$UninstallerPrevious"
  ${EndIf}
  ; Nothing is written while a file the install overwrites or removes is in use.
  Call UninstallerEarlierFree
  Call UninstallerCheckFolderHolds
  CreateDirectory "$INSTDIR"
  Call UninstallerProtectFolder
  ClearErrors
  FileOpen $UninstallerLog "$INSTDIR\${UNINSTALLER_LOG_NAME}" w
  ${If} ${Errors}
    Push "$(UninstallerTextCannotWriteLog)"
    Call UninstallerFail
  ${EndIf}
  StrCpy $UninstallerState "logging"
FunctionEnd

; The log closed with the earlier install's lines carried, Uninstall.exe in
; place, what the install wrote made the Administrators group's, the keys;
; then, for ${UninstallerRemovePrevious}, the earlier version's files that
; this one did not install again go in place of being carried. From the
; keys on, the new version is installed: nothing after them undoes it.
Function UninstallerEnd
  ${If} $UninstallerState != "logging"
    Push "$(UninstallerTextNothingLogged)"
    Call UninstallerFail
  ${EndIf}
  Call UninstallerLogMadeKeys
  FileClose $UninstallerLog
  StrCpy $UninstallerLog ""
  ; A folder on the way may have become a link while the files were written.
  Call UninstallerCheckNoLink
  ${If} $UninstallerEarlierExe == ""
    Call UninstallerCarryPrevious
  ${EndIf}
  ; A program of the earlier version started while the files were written:
  ; it is closed, or the install stops, before the new entry is written.
  ${If} $UninstallerEarlierExe != ""
    Call UninstallerEarlierFree
  ${EndIf}
  StrCpy $UninstallerTarget "$INSTDIR\${UNINSTALLER_EXE_NAME}"
  ${IfNot} ${FileExists} $UninstallerTarget
    StrCpy $UninstallerPlacedExe 1
  ${EndIf}
  Call UninstallerPlaceExe
  Call UninstallerOwnWritten
  Call UninstallerWriteKeys
  StrCpy $UninstallerState "done"
  Call UninstallerRemoveEarlier
  Return
  ; Never reached: the functions that only some installers call are
  ; referenced here, so that makensis warns of none of them unused.
  Call UninstallerRemovePrevious
  Call UninstallerRollback
  Call UninstallerLogPath
  Call UninstallerCountShared
  Call UninstallerMakeFolder
FunctionEnd
