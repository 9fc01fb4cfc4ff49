; A stopped install, and what it had put in place. The include stops an
; install (exit code 2, in silent mode too) with a message that says what to
; change; ${UninstallerRollback} does the same undoing for .onInstFailed.
; The files the new log names go again, by the plugin (the log read as the
; uninstaller reads it), but those of an earlier install of the program,
; which the install overwrote; then the earlier log comes back, or the new
; log goes with the folders this install made; last, the shared files'
; counts it raised come down and the folders it made outside go.

; The folder of the path on the stack: what comes before its last backslash,
; "" when it has none. (UTF-16 text: no byte of another character is a
; backslash.)
Function UninstallerParent
  Exch $0
  Push $1
  Push $2
  StrLen $1 $0
  ${Do}
    IntOp $1 $1 - 1
    StrCpy $2 $0 1 $1
    ${If} $1 < 0
    ${OrIf} $2 == "\"
      ${Break}
    ${EndIf}
  ${Loop}
  ${If} $1 < 0
    StrCpy $0 ""
  ${Else}
    StrCpy $0 $0 $1
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; 1 when the folder on the stack holds nothing, else 0.
Function UninstallerFolderIsEmpty
  Exch $0
  Push $1
  Push $2
  FindFirst $1 $2 "$0\*"
  StrCpy $0 1
  ${DoWhile} $2 != ""
    ${If} $2 != "."
    ${AndIf} $2 != ".."
      StrCpy $0 0
      ${Break}
    ${EndIf}
    FindNext $1 $2
  ${Loop}
  FindClose $1
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The folders this install makes, so that a stopped install removes them
; again: those of $INSTDIR missing now, or, when a SetOutPath came first,
; those made since the installer started and still empty.
Function UninstallerNoteMadeFolders
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $UninstallerMadeFolder ""
  StrCpy $UninstallerWasEmpty 1
  StrCpy $0 "$INSTDIR"
  ${IfNot} ${FileExists} "$INSTDIR\*"
    ${DoUntil} ${FileExists} "$0\*"
      StrCpy $UninstallerMadeFolder $0
      Push $0
      Call UninstallerParent
      Pop $0
      ${IfThen} $0 == "" ${|} ${Break} ${|}
    ${Loop}
  ${Else}
    Push "$INSTDIR"
    Call UninstallerFolderIsEmpty
    Pop $UninstallerWasEmpty
    ${If} $UninstallerWasEmpty = 1
      System::Call "kernel32::GetCurrentProcess() p .r1"
      System::Call "kernel32::GetProcessTimes(p r1, *l .r1, *l, *l, *l)"
      System::Alloc 36
      Pop $2
      ${Do}
        ; WIN32_FILE_ATTRIBUTE_DATA: the attributes, then the creation time.
        System::Call "kernel32::GetFileAttributesExW(w r0, i 0, p r2) i .r3"
        ${IfThen} $3 = 0 ${|} ${Break} ${|}
        System::Call "*$2(i, l .r3)"
        System::Int64Op $3 < $1
        Pop $3
        ${IfThen} $3 <> 0 ${|} ${Break} ${|}
        StrCpy $UninstallerMadeFolder $0
        Push $0
        Call UninstallerParent
        Pop $0
        ; Never a drive ("C:" is the current folder on C:).
        StrLen $3 $0
      ${LoopUntil} $3 <= 2
      System::Free $2
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Var UninstallerStopCode     ; the exit code of a stop: 2, unless its reason set another

; Stops the install, in silent mode too, with the message on the stack (why,
; and what to change), after undoing what the install had put in place.
Function UninstallerFail
  Exch $0
  ${If} $UninstallerState == "logging"
    StrCpy $0 "$0$\r$\n$\r$\n$(UninstallerTextStoppedAfter)"
  ${Else}
    StrCpy $0 "$0$\r$\n$\r$\n$(UninstallerTextStoppedBefore)"
  ${EndIf}
  Call UninstallerRollback
  StrCpy $UninstallerState ""
  DetailPrint "$0"
  MessageBox MB_OK|MB_ICONSTOP "$0" /SD IDOK
  ${IfThen} $UninstallerStopCode == "" ${|} StrCpy $UninstallerStopCode 2 ${|}
  SetErrorLevel $UninstallerStopCode
  Quit
FunctionEnd

; Makes the system folder the installer's current folder, in place of
; $OUTDIR (which SetOutPath makes current): a folder that is a process's
; current folder cannot be removed.
Function UninstallerLeaveOutDir
  Push $0
  StrCpy $0 "$SYSDIR"
  System::Call "kernel32::SetCurrentDirectoryW(w r0)"
  Pop $0
FunctionEnd

; Removes the empty folders inside the folder on the stack, deepest first;
; a link or junction (a reparse point) is never entered. Inside a folder
; this install made every folder is this install's: one that SetOutPath
; made for a file the install then refused is named by no logged line.
Function UninstallerRemoveEmptyInside
  Exch $0
  Push $1
  Push $2
  Push $3
  FindFirst $1 $2 "$0\*"
  ${DoWhile} $2 != ""
    ${If} $2 != "."
    ${AndIf} $2 != ".."
      ; FILE_ATTRIBUTE_DIRECTORY without FILE_ATTRIBUTE_REPARSE_POINT
      System::Call "kernel32::GetFileAttributesW(w '$0\$2') i .r3"
      IntOp $3 $3 & 0x410
      ${If} $3 = 0x10
        Push "$0\$2"
        Call UninstallerRemoveEmptyInside
        RMDir "$0\$2"
      ${EndIf}
    ${EndIf}
    FindNext $1 $2
  ${Loop}
  FindClose $1
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Removes $INSTDIR and its parents up to the outermost folder this install
; made, each only when it is empty (RMDir without /r), and first the empty
; folders inside it.
Function UninstallerRemoveMadeFolders
  ${If} $UninstallerMadeFolder == ""
    Return
  ${EndIf}
  Push $0
  Push "$INSTDIR"
  Call UninstallerRemoveEmptyInside
  StrCpy $0 "$INSTDIR"
  ${Do}
    ClearErrors
    RMDir $0
    ${IfThen} ${Errors} ${|} ${Break} ${|}
    ${IfThen} $0 == $UninstallerMadeFolder ${|} ${Break} ${|}
    Push $0
    Call UninstallerParent
    Pop $0
  ${LoopUntil} $0 == ""
  Pop $0
FunctionEnd

; The files an install over an earlier one overwrote get their earlier
; bytes back (UninstallerKeepEarlierFile saved them), each in its folder.
Function UninstallerRestoreKept
  Push $0
  Push $1
  ${For} $0 1 $UninstallerKeptCount
    ReadINIStr $1 "$PLUGINSDIR\kept.ini" "kept" "$0"
    Push $1
    Call UninstallerParent
    Exch $1
    CreateDirectory $1
    Pop $1
    CopyFiles /SILENT "$PLUGINSDIR\kept\$0" "$1"
  ${Next}
  StrCpy $UninstallerKeptCount 0
  Pop $1
  Pop $0
FunctionEnd

; 1 when the path on the stack or a folder on its way is a link or a
; junction (a reparse point) or is missing, else 0.
Function UninstallerLinkOnPath
  Exch $0
  Push $1
  Push $2
  StrCpy $1 0
  ${Do}
    System::Call "kernel32::GetFileAttributesW(w r0) i .r2"
    IntOp $2 $2 & 0x400   ; FILE_ATTRIBUTE_REPARSE_POINT, or INVALID_FILE_ATTRIBUTES
    ${IfThen} $2 <> 0 ${|} StrCpy $1 1 ${|}
    Push $0
    Call UninstallerParent
    Pop $0
    ; The drive ("C:") ends it.
    StrLen $2 $0
  ${LoopUntil} $2 <= 2
  StrCpy $0 $1
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Undoes, the last first, what UninstallerCountShared and
; UninstallerMakeFolder did (shared.ini): each SharedDLLs count this install
; raised is lowered by one, its value deleted when this install made it; a
; shared file that was there gets its bytes back; then each folder made
; goes when it is empty, never through a link.
Function UninstallerUndoShared
  Push $0
  Push $1
  Push $2
  StrCpy $0 $UninstallerCountedCount
  SetRegView 32
  ${DoWhile} $0 > 0
    ReadINIStr $1 "$PLUGINSDIR\shared.ini" "counted" "$0"
    ReadINIStr $2 "$PLUGINSDIR\shared.ini" "new" "$0"
    ${If} $2 == 1
      DeleteRegValue HKLM "${UNINSTALLER_SHARED_KEY}" "$1"
    ${Else}
      ClearErrors
      ReadRegDWORD $2 HKLM "${UNINSTALLER_SHARED_KEY}" "$1"
      ${IfNot} ${Errors}
      ${AndIf} $2 > 0
        IntOp $2 $2 - 1
        WriteRegDWORD HKLM "${UNINSTALLER_SHARED_KEY}" "$1" $2
      ${EndIf}
    ${EndIf}
    ReadINIStr $2 "$PLUGINSDIR\shared.ini" "kept" "$0"
    ${If} $2 <> 0
      StrCpy $2 "$PLUGINSDIR\shared\$0"
      System::Call "kernel32::CopyFileW(w r2, w r1, i 0)"
    ${EndIf}
    IntOp $0 $0 - 1
  ${Loop}
  SetRegView lastused
  StrCpy $UninstallerCountedCount 0
  ; Made outermost first: the last made is never the parent of one before.
  StrCpy $0 $UninstallerMadeCount
  ${DoWhile} $0 > 0
    ReadINIStr $1 "$PLUGINSDIR\shared.ini" "made" "$0"
    Push $1
    Call UninstallerLinkOnPath
    Pop $2
    ${IfThen} $2 = 0 ${|} RMDir $1 ${|}
    IntOp $0 $0 - 1
  ${Loop}
  StrCpy $UninstallerMadeCount 0
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Deletes the files this install logged (those of an earlier install of the
; same program stay: they are the files it overwrote, which get their
; earlier bytes back), the folders that leaves empty, and the log; an
; earlier install's log comes back; the install folder goes when this
; install made it; the SharedDLLs counts it raised and the folders
; UninstallerFolder made are undone.
Function UninstallerRollback
  ${If} $UninstallerState != "logging"
  ${AndIf} $UninstallerState != "begun"
    Return
  ${EndIf}
  Push $0
  ${If} $UninstallerState == "logging"
  ${AndIf} $UninstallerLog != ""
    FileClose $UninstallerLog
    StrCpy $UninstallerLog ""
  ${EndIf}
  ; The installer's current folder is $OUTDIR, which no RMDir could remove.
  Call UninstallerLeaveOutDir
  ${If} $UninstallerState == "logging"
    UninstallerRules::RollBack "$INSTDIR\${UNINSTALLER_LOG_NAME}" "$UninstallerPrevious" "$INSTDIR"
    Pop $0
    ${If} $0 != "done"
      DetailPrint "The files of $INSTDIR\${UNINSTALLER_LOG_NAME} stay: the logs could not be read whole ($0)"
    ${EndIf}
  ${EndIf}
  ${If} $UninstallerPlacedExe = 1
    Delete "$INSTDIR\${UNINSTALLER_EXE_NAME}"
  ${EndIf}
  ${If} $UninstallerPrevious != ""
    Call UninstallerRestoreKept
    CopyFiles /SILENT "$UninstallerPrevious" "$INSTDIR\${UNINSTALLER_LOG_NAME}"
  ${Else}
    ${IfThen} $UninstallerState == "logging" ${|} Delete "$INSTDIR\${UNINSTALLER_LOG_NAME}" ${|}
    Call UninstallerRemoveMadeFolders
  ${EndIf}
  Call UninstallerUndoShared
  StrCpy $UninstallerState ""
  Pop $0
FunctionEnd
