; What the install shares with other programs or makes outside $INSTDIR:
; shared files with their count under SharedDLLs, and the folders and keys
; it made, logged as lines that end with a backslash. A configured
; uninstaller lowers the counts (deleting a file when its count falls to
; zero) and removes each made folder and key once it is empty, deepest
; first, never through a link; the unconfigured one leaves them.

!define UNINSTALLER_SHARED_KEY "Software\Microsoft\Windows\CurrentVersion\SharedDLLs"

; What a stopped install undoes of these (UninstallerUndoShared) is noted in
; $PLUGINSDIR\shared.ini: each count this install raised (whether it made
; the value, and the bytes of a file that was there) and each folder it
; made, in the order it did.

; Whether the earlier install's log (saved at the first file) lists the
; path on the stack, compared as Windows compares names: 1 or 0 on the stack.
Function UninstallerEarlierLogs
  Exch $0      ; the path
  Push $1
  Push $2
  Push $3
  StrCpy $1 0
  ${If} $UninstallerPrevious != ""
    ClearErrors
    FileOpen $2 "$UninstallerPrevious" r
    ${IfNot} ${Errors}
      ${Do}
        ClearErrors
        FileRead $2 $1
        ${If} ${Errors}
          StrCpy $1 0
          ${Break}
        ${EndIf}
        ; The line without its CR LF.
        ${Do}
          StrCpy $3 $1 1 -1
          ${If} $3 != "$\r"
          ${AndIf} $3 != "$\n"
            ${Break}
          ${EndIf}
          StrCpy $1 $1 -1
        ${Loop}
        ${If} $1 == $0
          StrCpy $1 1
          ${Break}
        ${EndIf}
      ${Loop}
      FileClose $2
    ${EndIf}
  ${EndIf}
  StrCpy $0 $1
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The source on the stack names the file that File puts into $OUTDIR as a
; shared file: $OUTDIR\name is logged and its count raised by one. A file
; already there without a count belongs to a program that did not count
; it, which would lose it at our uninstall: its count starts at 2, as
; Windows' convention for shared files asks. An earlier version of this
; program that logged the file counted it already: its count stays.
Function UninstallerCountShared
  Exch $0      ; the source
  Push $1
  Push $2
  Push "$0"
  Call UninstallerSourceName
  Pop $0
  StrCpy $0 "$OUTDIR\$0"
  ${If} $UninstallerState != "logging"
    Push "$(UninstallerTextSharedFileOutside)"
    Call UninstallerFail
  ${EndIf}
  Push "anywhere"
  Push $0
  Call UninstallerLogChecked
  ; Another program may have the shared file loaded.
  Push $0
  Call UninstallerFileFree
  Push $0
  Call UninstallerEarlierLogs
  Pop $1
  ; One count for each program: not again for a file this install counted.
  ${If} $1 = 0
    Push $0
    Call UninstallerCountedHere
    Pop $1
  ${EndIf}
  ${If} $1 = 0
    SetRegView 32
    ClearErrors
    ReadRegDWORD $1 HKLM "${UNINSTALLER_SHARED_KEY}" "$0"
    StrCpy $2 0
    ${If} ${Errors}
      StrCpy $2 1
      StrCpy $1 0
      ${If} ${FileExists} "$0"
        StrCpy $1 1
      ${EndIf}
    ${EndIf}
    IntOp $1 $1 + 1
    WriteRegDWORD HKLM "${UNINSTALLER_SHARED_KEY}" "$0" $1
    SetRegView lastused
    Push $2
    Push $0
    Call UninstallerNoteCounted
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The folder on the stack (a full path outside $INSTDIR) made with its
; missing parents; each folder this makes is logged before it is made, as a
; line that ends with a backslash, outermost first. A folder that was
; there is not logged, and nothing is when the nearest existing folder is
; a link (a junction): what would be made lies elsewhere.
Function UninstallerMakeFolder
  Exch $0      ; the folder
  Push $1
  Push $2
  Push $3
  ${If} $UninstallerState != "logging"
    Push "$(UninstallerTextFolderOutside)"
    Call UninstallerFail
  ${EndIf}
  StrCpy $1 $0 1 -1
  ${If} $1 == "\"
    StrCpy $0 $0 -1
  ${EndIf}
  ; NSIS compares without case, as Windows compares names.
  StrLen $1 "$INSTDIR\"
  StrCpy $2 "$0\" $1
  ${If} $2 == "$INSTDIR\"
    Push "$(UninstallerTextFolderInside)"
    Call UninstallerFail
  ${EndIf}
  ; The missing folders, the deepest first, onto the stack.
  StrCpy $3 0
  StrCpy $1 $0
  ${DoUntil} ${FileExists} "$1\*.*"
    Push $1
    IntOp $3 $3 + 1
    ${GetParent} $1 $1
    ${If} $1 == ""
      ${Break}
    ${EndIf}
  ${Loop}
  System::Call "kernel32::GetFileAttributesW(w r1) i .r2"
  IntOp $2 $2 & 0x400   ; FILE_ATTRIBUTE_REPARSE_POINT, or INVALID_FILE_ATTRIBUTES
  ${DoWhile} $3 > 0
    Pop $1
    ${If} $2 = 0
      Push "anywhere"
      Push "$1\"
      Call UninstallerLogChecked
    ${EndIf}
    ClearErrors
    CreateDirectory "$1"
    ${If} $2 = 0
    ${AndIfNot} ${Errors}
      IntOp $UninstallerMadeCount $UninstallerMadeCount + 1
      WriteINIStr "$PLUGINSDIR\shared.ini" "made" "$UninstallerMadeCount" "$1"
    ${EndIf}
    IntOp $3 $3 - 1
  ${Loop}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Before the log is closed: each key on the way to the settings key (below
; Software, under HKCU) that is missing and so will be made with it, as a
; line HKEY_CURRENT_USER\...\ , outermost first.
Function UninstallerLogMadeKeys
  !ifdef UNINSTALLER_SETTINGS_KEY
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $0 "${UNINSTALLER_SETTINGS_KEY}\"
  StrLen $3 $0
  StrCpy $1 0
  StrCpy $4 0   ; the names so far
  ${DoWhile} $1 < $3
    StrCpy $2 $0 1 $1
    ${If} $2 == "\"
      IntOp $4 $4 + 1
      StrCpy $2 $0 $1
      ${If} $4 >= 2
        Push $2
        Call UninstallerLogKeyIfMissing
      ${EndIf}
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
  !endif
FunctionEnd

; The key path on the stack (under HKCU, 32-bit view), logged when missing.
Function UninstallerLogKeyIfMissing
  Exch $0
  Push $1
  Push $2
  System::Call "advapi32::RegOpenKeyExW(p 0x80000001, w r0, i 0, i 0x20219, *p .r1) i .r2"
  ${If} $2 = 0
    System::Call "advapi32::RegCloseKey(p r1)"
  ${Else}
    FileWrite $UninstallerLog "HKEY_CURRENT_USER\$0\$\r$\n"
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; 1 when this install counted the path on the stack already (NSIS compares
; without case, as Windows compares names), else 0.
Function UninstallerCountedHere
  Exch $0
  Push $1
  Push $2
  StrCpy $1 $UninstallerCountedCount
  ${DoWhile} $1 > 0
    ReadINIStr $2 "$PLUGINSDIR\shared.ini" "counted" "$1"
    ${IfThen} $2 == $0 ${|} ${Break} ${|}
    IntOp $1 $1 - 1
  ${Loop}
  StrCpy $0 0
  ${IfThen} $1 > 0 ${|} StrCpy $0 1 ${|}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The shared file on the stack (then whether this install made its count's
; value, 1 or 0), whose count this install has just raised: noted for a
; stopped install, and, when the file is there, its bytes, which File is
; about to overwrite and a stopped install puts back.
Function UninstallerNoteCounted
  Exch $0      ; the path
  Exch
  Exch $1      ; 1 when the value is new
  IntOp $UninstallerCountedCount $UninstallerCountedCount + 1
  WriteINIStr "$PLUGINSDIR\shared.ini" "counted" "$UninstallerCountedCount" "$0"
  WriteINIStr "$PLUGINSDIR\shared.ini" "new" "$UninstallerCountedCount" "$1"
  ${If} ${FileExists} "$0"
    CreateDirectory "$PLUGINSDIR\shared"
    ; CopyFileW keeps the file's times, which the copy back then gives again.
    StrCpy $1 "$PLUGINSDIR\shared\$UninstallerCountedCount"
    System::Call "kernel32::CopyFileW(w r0, w r1, i 0) i .r1"
    WriteINIStr "$PLUGINSDIR\shared.ini" "kept" "$UninstallerCountedCount" $1
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd
