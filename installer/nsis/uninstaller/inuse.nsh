; Files in use at install time. File cannot replace an exe that runs or a
; DLL that a program has loaded, and it stops for no such file: it asks
; Abort, Retry or Ignore, and silently it ignores the file and goes on, so
; an upgrade would end with the new version's entry over the old DLL. So
; before the install writes anything, the include looks at every file that
; an earlier install's log names (those the install overwrites in $INSTDIR,
; and those ${UninstallerRemovePrevious} removes in another folder), and
; again at each file just before File writes it, by the uninstaller's own
; look (UninstallerRules::FilesInUse, FileInUse). While any is in use:
; interactively a box with Retry and Cancel names the programs that hold
; them, as the Restart Manager tells them, else the first file; Cancel stops
; the install as any stop does (UninstallerFail: what it had written goes
; again, an earlier install stays whole). Silently the install stops with
; exit code 32, ERROR_SHARING_VIOLATION, as a quiet uninstall does then:
; nothing was written, and a deployment tool retries later.

; Waits, asking the user, until nothing that the path on top of the stack
; names is in use: below it "log" (every file the log names) or "file" (the
; one file). Returns only then; Cancel, or any file in use in a silent
; install, stops the install.
Function UninstallerWaitUntilFree
  Exch $0      ; the path
  Exch
  Exch $1      ; log or file
  Push $2
  Push $3
  Push $4
  ${Do}
    ${If} $1 == "log"
      UninstallerRules::FilesInUse "$0"
      Pop $2   ; how many
      Pop $4   ; the first
      Pop $3   ; the programs that hold them
    ${Else}
      UninstallerRules::FileInUse "$0"
      Pop $2   ; inuse or free
      Pop $3
      StrCpy $4 $0
      ${If} $2 == "inuse"
        StrCpy $2 1
      ${Else}
        StrCpy $2 0
      ${EndIf}
    ${EndIf}
    ${IfThen} $2 = 0 ${|} ${Break} ${|}
    ${If} $3 != ""
      StrCpy $2 "$(UninstallerTextInUseBy)"
    ${Else}
      StrCpy $2 "$(UninstallerTextInUseFile)"
    ${EndIf}
    ${If} ${Silent}
      StrCpy $UninstallerStopCode ${UNINSTALLER_EXIT_FILES_IN_USE}
      Push $2
      Call UninstallerFail
    ${EndIf}
    DetailPrint "$2"
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$2" IDRETRY retry
    Push $2
    Call UninstallerFail
    retry:
  ${Loop}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The earlier install's files that this install overwrites or removes: the
; log of $INSTDIR as it was before this install began, and the log of the
; earlier version in another folder that ${UninstallerRemovePrevious} found.
Function UninstallerEarlierFree
  Push $0
  Push $1
  ${If} $UninstallerPrevious != ""
    Push "log"
    Push $UninstallerPrevious
    Call UninstallerWaitUntilFree
  ${EndIf}
  ${If} $UninstallerEarlierExe != ""
    Push $UninstallerEarlierExe
    Call UninstallerParent
    Pop $0
    UninstallerRules::SameName "$0" "$INSTDIR"
    Pop $1
    ${If} $1 = 0
      Push "log"
      Push "$0\${UNINSTALLER_LOG_NAME}"
      Call UninstallerWaitUntilFree
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; The file on the stack, which File is about to write, when it is there.
Function UninstallerFileFree
  Exch $0
  Push "file"
  Push $0
  Call UninstallerWaitUntilFree
  Pop $0
FunctionEnd
