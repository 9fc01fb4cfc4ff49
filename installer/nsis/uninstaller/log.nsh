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

; Stops the install (UninstallerFail) because the path on top of the stack
; may not be logged: below it the plugin's verdict, then its detail (the
; path's bytes, or the code page). It never returns, so it keeps no register.
Function UninstallerRefusePath
  Pop $0       ; the path
  Pop $1       ; the verdict
  Pop $2       ; its detail
  ${If} $1 == "codepage"
    StrCpy $0 "The ANSI code page of this system (code page $2) cannot write this name exactly, so the uninstaller could not use it: $0$\r$\n$\r$\nInstall into a folder, and give the files names, made of letters that code page has."
  ${ElseIf} $1 == "long"
    StrCpy $0 "This path is $2 bytes long in the ANSI code page, more than the ${UNINSTALLER_LINE_MAX} that the uninstaller reads: $0$\r$\n$\r$\nChoose a shorter install folder, or give the file a shorter name."
  ${ElseIf} $1 == "wildcard"
    StrCpy $0 "A logged path names one file, and no file name holds * ? < > | $\" or a control character: $0$\r$\n$\r$\nA wildcard would make a stopped install delete every file it matches, and the uninstall would leave it; log each file by its own name."
  ${ElseIf} $1 == "notfull"
    StrCpy $0 "Not a full path (C:\... or \\server\share\...), which the uninstaller would never delete (\\.\ and \\?\ name devices and raw paths): $0"
  ${ElseIf} $1 == "notbelow"
    StrCpy $0 "UninstallerFile installs into $$OUTDIR, which must lie inside the install folder and be named plainly there (no . or .., no name that ends in a dot or a space); for a file elsewhere, use UninstallerLogPath: $0"
  ${ElseIf} $1 == "uninstaller"
    StrCpy $0 "The uninstaller and its log are not logged: $0"
  ${Else}
    StrCpy $0 "The uninstaller cannot remove a program installed in the root of a drive: $0$\r$\n$\r$\nChoose a folder."
  ${EndIf}
  Push $0
  Call UninstallerFail
FunctionEnd

; Checks $INSTDIR (no drive root, an exact ANSI form, Uninstall.exe within
; the line limit) and the names the configured exe converts, and notes what
; of $INSTDIR this install is about to make.
Function UninstallerBegin
  Push $0
  Push $1
  ${If} $UninstallerState == "logging"
    Push "UninstallerBegin came twice"
    Call UninstallerFail
  ${EndIf}
  StrCpy $UninstallerState ""
  StrCpy $UninstallerMainFile ""
  StrCpy $UninstallerPrevious ""
  StrCpy $UninstallerProtected 0
  StrCpy $UninstallerPlacedExe 0
  UninstallerRules::JudgeInstallFolder "$INSTDIR"
  Pop $0
  Pop $1
  ; A drive's root stops the install before anything is noted.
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
      Push "The first file is the program's main file, whose name without its extension names the program; this one gives no name: $0"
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
    Push "UninstallerFile outside UninstallerBegin and UninstallerEnd: $0"
    Call UninstallerFail
  ${EndIf}
  Push $0
  Call UninstallerSourceName
  Pop $0
  Push "below"
  Push "$OUTDIR\$0"
  Call UninstallerLogChecked
  Pop $0
FunctionEnd

; A full path on the stack (C:\... or \\server\share\...) of a file that the
; script makes itself.
Function UninstallerLogPath
  Exch $0
  ${If} $UninstallerState != "logging"
    Push "UninstallerLogPath and UninstallerShortcut come after the main file, the first UninstallerFile, and before UninstallerEnd: $0"
    Call UninstallerFail
  ${EndIf}
  Push "anywhere"
  Push $0
  Call UninstallerLogChecked
  Pop $0
FunctionEnd

; Before the first line is written: what $INSTDIR holds is checked, and this
; program's earlier log kept, to carry its lines into the new log. Then the
; folder is made, protected and the log opened.
Function UninstallerStartLog
  Call UninstallerCheckEarlier
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER_LOG_NAME}"
    InitPluginsDir
    StrCpy $UninstallerPrevious "$PLUGINSDIR\previous.log"
    CopyFiles /SILENT "$INSTDIR\${UNINSTALLER_LOG_NAME}" "$UninstallerPrevious"
  ${EndIf}
  CreateDirectory "$INSTDIR"
  Call UninstallerProtectFolder
  ClearErrors
  FileOpen $UninstallerLog "$INSTDIR\${UNINSTALLER_LOG_NAME}" w
  ${If} ${Errors}
    Push "Cannot write $INSTDIR\${UNINSTALLER_LOG_NAME}"
    Call UninstallerFail
  ${EndIf}
  StrCpy $UninstallerState "logging"
FunctionEnd

; The log closed with the earlier install's lines carried, Uninstall.exe in
; place, what the install wrote made the Administrators group's, the keys.
Function UninstallerEnd
  ${If} $UninstallerState != "logging"
    Push "No file was logged: the uninstaller needs the main file first"
    Call UninstallerFail
  ${EndIf}
  Call UninstallerLogMadeKeys
  FileClose $UninstallerLog
  StrCpy $UninstallerLog ""
  Call UninstallerCarryPrevious
  StrCpy $UninstallerTarget "$INSTDIR\${UNINSTALLER_EXE_NAME}"
  ${IfNot} ${FileExists} $UninstallerTarget
    StrCpy $UninstallerPlacedExe 1
  ${EndIf}
  Call UninstallerPlaceExe
  Call UninstallerOwnWritten
  Call UninstallerWriteKeys
  StrCpy $UninstallerState "done"
  Return
  ; Never reached: the functions that only some installers call are
  ; referenced here, so that makensis warns of none of them unused.
  Call UninstallerRemovePrevious
  Call UninstallerRollback
  Call UninstallerLogPath
  Call UninstallerCountShared
  Call UninstallerMakeFolder
FunctionEnd
