; The keys: the uninstall entry (HKLM, 32-bit view) as the installed-programs
; list and package managers read it, the settings key when the program has
; one, and the names the uninstaller converts to the machine's ANSI code
; page, which ${UninstallerBegin} checks there.

; Stops the install when the name on top of the stack (below it, what it
; names) has no exact ANSI form on this machine: the uninstaller would
; refuse its configuration, and every uninstall would stop with an error.
Function UninstallerCheckName
  Exch $0      ; the name
  Exch
  Exch $1      ; what it names
  Push $2
  Push $3
  UninstallerRules::JudgeName "$0"
  Pop $2       ; the verdict
  Pop $3       ; its detail: the code page
  ${If} $2 != "logged"
    Push "The ANSI code page of this system (code page $3) cannot write the $1 $\"$0$\" exactly, so the uninstaller could not remove it, and every uninstall would stop with an error.$\r$\n$\r$\nThis installer is made for systems whose code page has the letters of that name."
    Call UninstallerFail
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Each name the configured exe converts (install-log wrote the list from
; its configuration: the key name, the settings key, each value name).
!macro _UninstallerCheckConvertedName WHAT NAME
  Push "${WHAT}"
  Push "${NAME}"
  Call UninstallerCheckName
!macroend
Function UninstallerCheckNames
  !insertmacro _UninstallerConvertedNames _UninstallerCheckConvertedName
FunctionEnd

; The exe that the uninstall command line on the stack starts: what its
; leading quotes hold, else what comes up to its first ".exe"; "" for none.
Function UninstallerEntryExe
  Exch $0
  Push $1
  Push $2
  Push $3
  StrCpy $1 $0 1
  ${If} $1 == "$\""
    StrCpy $1 $0 "" 1
    StrCpy $2 0
    ${Do}
      StrCpy $3 $1 1 $2
      ${IfThen} $3 == "$\"" ${|} ${Break} ${|}
      ${IfThen} $3 == "" ${|} ${Break} ${|}
      IntOp $2 $2 + 1
    ${Loop}
    StrCpy $0 $1 $2
  ${Else}
    StrCpy $1 ""
    StrCpy $2 0
    ${Do}
      StrCpy $3 $0 4 $2
      ${IfThen} $3 == "" ${|} ${Break} ${|}
      ${If} $3 == ".exe"
        IntOp $2 $2 + 4
        StrCpy $1 $0 $2
        ${Break}
      ${EndIf}
      IntOp $2 $2 + 1
    ${Loop}
    StrCpy $0 $1
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; 1 when the uninstall entry $UninstallerKey names $INSTDIR: its
; InstallLocation is $INSTDIR, or its UninstallString starts
; $INSTDIR\Uninstall.exe, as Windows compares names. Else 0, no entry too.
Function UninstallerEntryNamesFolder
  Push $0
  Push $1
  SetRegView 32
  ReadRegStr $0 HKLM "${UNINSTALLER_ENTRY_PARENT}\$UninstallerKey" "InstallLocation"
  ReadRegStr $1 HKLM "${UNINSTALLER_ENTRY_PARENT}\$UninstallerKey" "UninstallString"
  SetRegView lastused
  UninstallerRules::SameName "$0" "$INSTDIR"
  Pop $0
  Push $1
  Call UninstallerEntryExe
  Pop $1
  ${If} $0 = 0
  ${AndIf} $1 != ""
    UninstallerRules::SameName "$1" "$INSTDIR\${UNINSTALLER_EXE_NAME}"
    Pop $0
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; The settings key, when the program has one: created empty (HKCU, the
; 32-bit view, KEY_WRITE | KEY_WOW64_32KEY), for the program to keep its
; settings in.
Function UninstallerWriteSettingsKey
  !ifdef UNINSTALLER_SETTINGS_KEY | UNINSTALLER_SETTINGS_KEY_PATH
  Push $0
  Push $1
  Push $2
  !ifdef UNINSTALLER_SETTINGS_KEY
    StrCpy $0 "${UNINSTALLER_SETTINGS_KEY}\$UninstallerKey"
  !else
    StrCpy $0 "${UNINSTALLER_SETTINGS_KEY_PATH}"
  !endif
  System::Call "advapi32::RegCreateKeyExW(p 0x80000001, w r0, i 0, p 0, i 0, i 0x20206, p 0, *p .r1, p 0) i .r2"
  ${If} $2 = 0
    System::Call "advapi32::RegCloseKey(p r1)"
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
  !endif
FunctionEnd

; The uninstall entry, rewritten whole, and the settings key when the
; program has one. Every value goes with the key when the uninstaller
; deletes it; the entry has no subkeys.
Function UninstallerWriteKeys
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  SetRegView 32
  StrCpy $3 "${UNINSTALLER_ENTRY_PARENT}\$UninstallerKey"
  ; An earlier version's values that this one does not write go.
  DeleteRegKey /ifnosubkeys HKLM $3
  !ifdef UNINSTALLER_DISPLAY_NAME
    WriteRegStr HKLM $3 "DisplayName" "${UNINSTALLER_DISPLAY_NAME}"
  !else
    WriteRegStr HKLM $3 "DisplayName" "$UninstallerName"
  !endif
  WriteRegStr HKLM $3 "UninstallString" '"$INSTDIR\${UNINSTALLER_EXE_NAME}"'
  WriteRegStr HKLM $3 "QuietUninstallString" '"$INSTDIR\${UNINSTALLER_EXE_NAME}" /S'
  WriteRegStr HKLM $3 "InstallLocation" "$INSTDIR"
  !ifdef UNINSTALLER_DISPLAY_ICON
    WriteRegStr HKLM $3 "DisplayIcon" "${UNINSTALLER_DISPLAY_ICON}"
  !else
    WriteRegStr HKLM $3 "DisplayIcon" "$UninstallerMainFile"
  !endif
  !ifdef UNINSTALLER_PUBLISHER
    WriteRegStr HKLM $3 "Publisher" "${UNINSTALLER_PUBLISHER}"
  !endif
  !ifdef UNINSTALLER_VERSION
    WriteRegStr HKLM $3 "DisplayVersion" "${UNINSTALLER_VERSION}"
  !endif
  !ifdef UNINSTALLER_VERSION_MAJOR
    WriteRegDWORD HKLM $3 "VersionMajor" ${UNINSTALLER_VERSION_MAJOR}
  !endif
  !ifdef UNINSTALLER_VERSION_MINOR
    WriteRegDWORD HKLM $3 "VersionMinor" ${UNINSTALLER_VERSION_MINOR}
  !endif
  !ifdef UNINSTALLER_URL_INFO_ABOUT
    WriteRegStr HKLM $3 "URLInfoAbout" "${UNINSTALLER_URL_INFO_ABOUT}"
  !endif
  !ifdef UNINSTALLER_HELP_LINK
    WriteRegStr HKLM $3 "HelpLink" "${UNINSTALLER_HELP_LINK}"
  !endif
  WriteRegDWORD HKLM $3 "NoModify" 1
  WriteRegDWORD HKLM $3 "NoRepair" 1
  ; KiB of the files the log names, Uninstall.exe and the log, each rounded up.
  UninstallerRules::EstimatedSize "$INSTDIR\${UNINSTALLER_LOG_NAME}" "$INSTDIR\${UNINSTALLER_EXE_NAME}"
  Pop $0
  WriteRegDWORD HKLM $3 "EstimatedSize" $0
  ; Local time: day, month, year (the rest unused).
  ${GetTime} "" "L" $0 $1 $2 $4 $4 $4 $4
  WriteRegStr HKLM $3 "InstallDate" "$2$1$0"
  SetRegView lastused
  Call UninstallerWriteSettingsKey
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
