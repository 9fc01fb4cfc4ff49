; The keys: the uninstall entry (HKLM, 32-bit view, or the user's HKCU with
; UNINSTALLER_PER_USER: UNINSTALLER_ENTRY_ROOT) as the installed-programs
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
    ; What it names, in the installer's language.
    ${If} $1 == "key name"
      StrCpy $1 "$(UninstallerTextWhatKeyName)"
    ${ElseIf} $1 == "settings key"
      StrCpy $1 "$(UninstallerTextWhatSettingsKey)"
    ${Else}
      StrCpy $1 "$(UninstallerTextWhatValueName)"
    ${EndIf}
    Push "$(UninstallerTextNameCodePage)"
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

; Stops the install when the uninstall entry $UninstallerKey is there and
; names neither $INSTDIR (its Uninstall.exe, or the folder) nor the earlier
; uninstaller of ours that ${UninstallerRemovePrevious} ran: it is another
; program's, or this program's in another folder, and writing it would take
; it over. The plugin reads it by the uninstaller's own rule (REG_SZ only:
; an unexpanded REG_EXPAND_SZ names no path).
Function UninstallerCheckEntry
  Push $0
  UninstallerRules::EntryOwner "${_UninstallerEntryRoot}" "$UninstallerKey" "$INSTDIR\${UNINSTALLER_EXE_NAME}"
  Pop $0
  !ifdef UNINSTALLER_KEY_NAME
  ${If} $0 == "other"
  ${AndIf} $UninstallerRemovedExe != ""
    UninstallerRules::EntryOwner "${_UninstallerEntryRoot}" "$UninstallerKey" "$UninstallerRemovedExe"
    Pop $0
  ${EndIf}
  !endif
  ${If} $0 == "other"
    Push "$(UninstallerTextEntryNotOurs)"
    Call UninstallerFail
  ${EndIf}
  Pop $0
FunctionEnd

; The settings key, when the program has one: created empty (HKCU, the
; 32-bit view, KEY_WRITE | KEY_WOW64_32KEY), for the program to keep its
; settings in.
Function UninstallerWriteSettingsKey
  !ifdef UNINSTALLER_SETTINGS_KEY | UNINSTALLER_SETTINGS_KEY_PATH
  Push $0
  Push $1
  Push $2
  ; The path as configure stored it (an HKCU\ prefix taken off), which is
  ; the key the uninstaller removes.
  !ifdef UNINSTALLER_SETTINGS_KEY_PATH
    StrCpy $0 "${UNINSTALLER_SETTINGS_KEY_PATH}"
  !else
    StrCpy $0 "${UNINSTALLER_STORED_SETTINGS_PARENT}\$UninstallerKey"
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
  DeleteRegKey /ifnosubkeys ${UNINSTALLER_ENTRY_ROOT} $3
  !ifdef UNINSTALLER_DISPLAY_NAME
    WriteRegStr ${UNINSTALLER_ENTRY_ROOT} $3 "DisplayName" "${UNINSTALLER_DISPLAY_NAME}"
  !else
    WriteRegStr ${UNINSTALLER_ENTRY_ROOT} $3 "DisplayName" "$UninstallerName"
  !endif
  WriteRegStr ${UNINSTALLER_ENTRY_ROOT} $3 "UninstallString" '"$INSTDIR\${UNINSTALLER_EXE_NAME}"'
  WriteRegStr ${UNINSTALLER_ENTRY_ROOT} $3 "QuietUninstallString" '"$INSTDIR\${UNINSTALLER_EXE_NAME}" /S'
  WriteRegStr ${UNINSTALLER_ENTRY_ROOT} $3 "InstallLocation" "$INSTDIR"
  !ifdef UNINSTALLER_DISPLAY_ICON
    WriteRegStr ${UNINSTALLER_ENTRY_ROOT} $3 "DisplayIcon" "${UNINSTALLER_DISPLAY_ICON}"
  !else
    WriteRegStr ${UNINSTALLER_ENTRY_ROOT} $3 "DisplayIcon" "$UninstallerMainFile"
  !endif
  !ifdef UNINSTALLER_PUBLISHER
    WriteRegStr ${UNINSTALLER_ENTRY_ROOT} $3 "Publisher" "${UNINSTALLER_PUBLISHER}"
  !endif
  !ifdef UNINSTALLER_VERSION
    WriteRegStr ${UNINSTALLER_ENTRY_ROOT} $3 "DisplayVersion" "${UNINSTALLER_VERSION}"
  !endif
  !ifdef UNINSTALLER_VERSION_MAJOR
    WriteRegDWORD ${UNINSTALLER_ENTRY_ROOT} $3 "VersionMajor" ${UNINSTALLER_VERSION_MAJOR}
  !endif
  !ifdef UNINSTALLER_VERSION_MINOR
    WriteRegDWORD ${UNINSTALLER_ENTRY_ROOT} $3 "VersionMinor" ${UNINSTALLER_VERSION_MINOR}
  !endif
  !ifdef UNINSTALLER_URL_INFO_ABOUT
    WriteRegStr ${UNINSTALLER_ENTRY_ROOT} $3 "URLInfoAbout" "${UNINSTALLER_URL_INFO_ABOUT}"
  !endif
  !ifdef UNINSTALLER_HELP_LINK
    WriteRegStr ${UNINSTALLER_ENTRY_ROOT} $3 "HelpLink" "${UNINSTALLER_HELP_LINK}"
  !endif
  WriteRegDWORD ${UNINSTALLER_ENTRY_ROOT} $3 "NoModify" 1
  WriteRegDWORD ${UNINSTALLER_ENTRY_ROOT} $3 "NoRepair" 1
  ; KiB of the files the log names, Uninstall.exe and the log, each rounded up.
  UninstallerRules::EstimatedSize "$INSTDIR\${UNINSTALLER_LOG_NAME}" "$INSTDIR\${UNINSTALLER_EXE_NAME}"
  Pop $0
  WriteRegDWORD ${UNINSTALLER_ENTRY_ROOT} $3 "EstimatedSize" $0
  ; Local time: day, month, year (the rest unused).
  ${GetTime} "" "L" $0 $1 $2 $4 $4 $4 $4
  WriteRegStr ${UNINSTALLER_ENTRY_ROOT} $3 "InstallDate" "$2$1$0"
  SetRegView lastused
  Call UninstallerWriteSettingsKey
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
