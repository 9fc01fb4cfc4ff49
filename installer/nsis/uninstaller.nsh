; Installs a program together with Uninstall.exe: every file is installed and
; logged in INSTALL.LOG as the uninstaller reads it, and the two registry keys
; that the uninstaller removes are written, in the 32-bit registry view.
;
;   !include "path\to\installer\nsis\uninstaller.nsh"
;   Section
;     ${UninstallerBegin}                      ; checks $INSTDIR, opens the log
;     ${UninstallerFile} "payload\Demo.exe"    ; the first file is the main file
;     ${UninstallerFile} "payload\readme.txt"  ; one file each, into $OUTDIR
;     ${UninstallerEnd}                        ; Uninstall.exe and both keys
;   SectionEnd
;
; The program name is the main file's name without its extension; it names
; both keys. Before ${UninstallerEnd}, optional defines give the uninstall
; entry more values: UNINSTALLER_DISPLAY_NAME (the program name without it),
; UNINSTALLER_PUBLISHER, UNINSTALLER_VERSION_MAJOR and _MINOR (numbers).
; UNINSTALLER_EXE, the Uninstall.exe to install, must be defined before the
; include.
;
; NSIS 3 installers are Unicode, and FileWrite turns text into the ANSI code
; page with best fit: a character the code page lacks would be logged as a
; stand-in that names another file. Every path is therefore converted with
; WC_NO_BEST_FIT_CHARS first, and the install stops with a message when it
; does not convert exactly or is over 259 bytes. The checks of $INSTDIR come
; before anything is written; a file name that fails stops the install at
; that file, and what was installed before it stays, logged.

!ifndef UNINSTALLER_NSH
!define UNINSTALLER_NSH

!include "LogicLib.nsh"

!ifndef UNINSTALLER_EXE
  !error "Define UNINSTALLER_EXE, the Uninstall.exe to install, before this include"
!endif

!define UNINSTALLER_ENTRY_PARENT "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define UNINSTALLER_SETTINGS_PARENT "Software\Quevarin\Brumalis"

Var UninstallerLog       ; the open INSTALL.LOG
Var UninstallerMainFile  ; the first logged path
Var UninstallerName      ; the program name taken from it

!macro UninstallerBegin
  Call UninstallerBegin
!macroend
!define UninstallerBegin "!insertmacro UninstallerBegin"

; One file, no wildcards: installed into $OUTDIR (which must lie in $INSTDIR)
; under its own name, and logged.
!macro UninstallerFile SOURCE
  Push "${SOURCE}"
  Call UninstallerLogSource
  File "${SOURCE}"
!macroend
!define UninstallerFile "!insertmacro UninstallerFile"

!macro UninstallerEnd
  Call UninstallerCloseLog
  SetOutPath "$INSTDIR"
  File "/oname=Uninstall.exe" "${UNINSTALLER_EXE}"
  !ifdef UNINSTALLER_DISPLAY_NAME
    Push "${UNINSTALLER_DISPLAY_NAME}"
  !else
    Push "$UninstallerName"
  !endif
  Call UninstallerWriteKeys
  !ifdef UNINSTALLER_PUBLISHER
    WriteRegStr HKLM "${UNINSTALLER_ENTRY_PARENT}\$UninstallerName" "Publisher" \
        "${UNINSTALLER_PUBLISHER}"
  !endif
  !ifdef UNINSTALLER_VERSION_MAJOR
    WriteRegDWORD HKLM "${UNINSTALLER_ENTRY_PARENT}\$UninstallerName" "VersionMajor" \
        ${UNINSTALLER_VERSION_MAJOR}
  !endif
  !ifdef UNINSTALLER_VERSION_MINOR
    WriteRegDWORD HKLM "${UNINSTALLER_ENTRY_PARENT}\$UninstallerName" "VersionMinor" \
        ${UNINSTALLER_VERSION_MINOR}
  !endif
!macroend
!define UninstallerEnd "!insertmacro UninstallerEnd"

; Stops the install, in silent mode too, with the message on the stack.
Function UninstallerFail
  Exch $0
  FileClose $UninstallerLog
  DetailPrint "$0"
  MessageBox MB_OK|MB_ICONSTOP "$0" /SD IDOK
  SetErrorLevel 2
  Quit
FunctionEnd

; The path on the stack must convert to the ANSI code page exactly and fit
; in the uninstaller's 259 bytes; otherwise the install stops.
Function UninstallerCheckPath
  Exch $0
  Push $1
  Push $2
  Push $3
  System::Alloc 1024
  Pop $3
  StrCpy $2 0
  ; CP_ACP, WC_NO_BEST_FIT_CHARS; $2 tells whether the default character was used.
  System::Call "kernel32::WideCharToMultiByte(i 0, i 0x400, w r0, i -1, p r3, i 1024, p 0, *i 0 r2) i .r1"
  System::Free $3
  ${If} $1 = 0
  ${OrIf} $2 <> 0
    Push "The ANSI code page of this system cannot write this path exactly, so the uninstaller could not remove it: $0"
    Call UninstallerFail
  ${EndIf}
  IntOp $1 $1 - 1
  ${If} $1 > 259
    Push "This path is $1 bytes in the ANSI code page, more than the 259 that the uninstaller reads: $0"
    Call UninstallerFail
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function UninstallerBegin
  Push $0
  SetRegView 32
  StrCpy $UninstallerMainFile ""
  ; NSIS gives a drive root as "C:" (or "C:\").
  StrCpy $0 "$INSTDIR" "" 1
  ${If} $0 == ":"
  ${OrIf} $0 == ":\"
    Push "The uninstaller cannot remove a program installed in the root of a drive: $INSTDIR"
    Call UninstallerFail
  ${EndIf}
  Pop $0
  Push "$INSTDIR\Uninstall.exe"
  Call UninstallerCheckPath
  CreateDirectory "$INSTDIR"
  ClearErrors
  FileOpen $UninstallerLog "$INSTDIR\INSTALL.LOG" w
  ${If} ${Errors}
    Push "Cannot write $INSTDIR\INSTALL.LOG"
    Call UninstallerFail
  ${EndIf}
FunctionEnd

; The program name of a path, as the uninstaller takes it: cut at the last
; dot, then what follows the last backslash. Empty when there is none.
Function UninstallerProgramName
  Exch $0
  Push $1
  Push $2
  StrLen $1 $0
  ${Do}
    IntOp $1 $1 - 1
    ${If} $1 < 0
      StrCpy $0 ""
      ${Break}
    ${EndIf}
    StrCpy $2 $0 1 $1
    ${If} $2 == "."
      StrCpy $0 $0 $1
      ${Break}
    ${EndIf}
  ${Loop}
  StrLen $1 $0
  ${Do}
    IntOp $1 $1 - 1
    ${If} $1 < 0
      StrCpy $0 ""
      ${Break}
    ${EndIf}
    StrCpy $2 $0 1 $1
    ${If} $2 == "\"
      IntOp $1 $1 + 1
      StrCpy $0 $0 "" $1
      ${Break}
    ${EndIf}
  ${Loop}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The source on the stack names the file that File puts into $OUTDIR: checks
; and logs $OUTDIR\name, the first one as the main file.
Function UninstallerLogSource
  Exch $0
  Push $1
  Push $2
  ; The name: what follows the source's last backslash or slash.
  StrLen $1 $0
  ${Do}
    IntOp $1 $1 - 1
    ${IfThen} $1 < 0 ${|} ${Break} ${|}
    StrCpy $2 $0 1 $1
    ${If} $2 == "\"
    ${OrIf} $2 == "/"
      ${Break}
    ${EndIf}
  ${Loop}
  IntOp $1 $1 + 1
  StrCpy $0 $0 "" $1
  StrCpy $0 "$OUTDIR\$0"

  StrLen $1 "$INSTDIR\"
  StrCpy $2 $0 $1
  ${If} $2 != "$INSTDIR\"
    Push "Outside the install folder, the uninstaller would not be the one to remove it: $0"
    Call UninstallerFail
  ${EndIf}
  ${If} $0 == "$INSTDIR\Uninstall.exe"
  ${OrIf} $0 == "$INSTDIR\INSTALL.LOG"
    Push "The uninstaller and its log are not logged: $0"
    Call UninstallerFail
  ${EndIf}
  Push $0
  Call UninstallerCheckPath

  ${If} $UninstallerMainFile == ""
    StrCpy $UninstallerMainFile $0
    Push $0
    Call UninstallerProgramName
    Pop $UninstallerName
    ${If} $UninstallerName == ""
      Push "The first file is the program's main file, whose name without its extension names the program; this one gives no name: $0"
      Call UninstallerFail
    ${EndIf}
  ${EndIf}
  FileWrite $UninstallerLog "$0$\r$\n"
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function UninstallerCloseLog
  FileClose $UninstallerLog
  ${If} $UninstallerMainFile == ""
    Push "No file was logged: the uninstaller needs the main file first"
    Call UninstallerFail
  ${EndIf}
FunctionEnd

; Both keys, named by the program name; the display name on the stack.
; The settings key is created empty: the program keeps its settings there.
Function UninstallerWriteKeys
  Exch $0
  Push $1
  Push $2
  SetRegView 32
  WriteRegStr HKLM "${UNINSTALLER_ENTRY_PARENT}\$UninstallerName" "DisplayName" "$0"
  WriteRegStr HKLM "${UNINSTALLER_ENTRY_PARENT}\$UninstallerName" "UninstallString" \
      '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALLER_ENTRY_PARENT}\$UninstallerName" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALLER_ENTRY_PARENT}\$UninstallerName" "DisplayIcon" \
      "$UninstallerMainFile"
  ; HKEY_CURRENT_USER, KEY_WRITE | KEY_WOW64_32KEY
  System::Call "advapi32::RegCreateKeyExW(p 0x80000001, w '${UNINSTALLER_SETTINGS_PARENT}\$UninstallerName', i 0, p 0, i 0, i 0x20206, p 0, *p .r1, p 0) i .r2"
  ${If} $2 = 0
    System::Call "advapi32::RegCloseKey(p r1)"
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

!endif ; UNINSTALLER_NSH
