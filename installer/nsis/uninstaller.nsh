; Installs a program together with Uninstall.exe: every file is installed and
; logged in INSTALL.LOG as the uninstaller reads it, and the uninstall entry
; that the installed-programs list shows is written, in the 32-bit registry
; view.
;
;   !define UNINSTALLER_KEY_NAME "Demo"          ; every UNINSTALLER_ define
;   !define UNINSTALLER_VERSION "1.1"            ; comes before the include
;   !include "path\to\nsis\uninstaller.nsh"
;   Section
;     ${UninstallerRemovePrevious}               ; optional: the earlier version, silently
;     ${UninstallerBegin}                        ; checks $INSTDIR; writes nothing yet
;     SetOutPath "$INSTDIR"
;     ${UninstallerFile} "payload\Demo.exe"      ; the first file is the main file
;     ${UninstallerFile} "payload\readme.txt"    ; one file each, into $OUTDIR
;     ${UninstallerShortcut} "$SMPROGRAMS\Demo.lnk" "$INSTDIR\Demo.exe"
;     ${UninstallerEnd}                          ; Uninstall.exe and the uninstall entry
;   SectionEnd
;
; The Uninstall.exe it installs is configured when makensis compiles the
; script, by install-log configure (run through !system): it removes the
; folders its deletions emptied, shows no box at all with /S, tells by its
; exit code what happened, speaks UNINSTALLER_LANGUAGES and uses the keys the
; defines name. README.md lists the defines.
;
; NSIS 3 installers are Unicode, and FileWrite turns text into the ANSI code
; page with best fit: a character the code page lacks would be logged as a
; stand-in that names another file. Every path is therefore converted with
; WC_NO_BEST_FIT_CHARS first, and the install stops with a message when it
; does not convert exactly or is over 259 bytes. The checks of $INSTDIR come
; before anything is written; a path refused later stops the install with
; the files it had put in place deleted again, so that nothing is left that
; no uninstaller would remove. Nothing that is not this program's is adopted,
; replaced or run: an INSTALL.LOG or Uninstall.exe in $INSTDIR that is not
; this program's earlier install stops the install, and of an earlier log
; only the lines that name what that install put in place are carried.

!ifndef UNINSTALLER_NSH
!define UNINSTALLER_NSH

!include "LogicLib.nsh"

; ---------------------------------------------------------------------------
; At compile time: the configured Uninstall.exe

; A release folder holds Uninstall.exe and install-log beside nsis/; the
; sources build them into build/. Paths in the command that !system runs
; take the separator of makensis's system.
!ifdef NSIS_WIN32_MAKENSIS
  !define _UninstallerHere "${__FILEDIR__}\."
  !define _UninstallerTool "install-log.exe"
  !define _UninstallerToolBuilt "${_UninstallerHere}\..\..\build\windows-i686\tools\install-log.exe"
  !define _UninstallerExeBuilt "${_UninstallerHere}\..\..\build\windows-i686\Uninstall.exe"
  !define _UninstallerUp "${_UninstallerHere}\.."
!else
  !define _UninstallerHere "${__FILEDIR__}/."
  !define _UninstallerTool "install-log"
  !define _UninstallerToolBuilt "${_UninstallerHere}/../../build/tools/install-log"
  !define _UninstallerExeBuilt "${_UninstallerHere}/../../build/windows-i686/Uninstall.exe"
  !define _UninstallerUp "${_UninstallerHere}/.."
!endif
!ifndef UNINSTALLER_EXE
  !if /FileExists "${_UninstallerUp}/Uninstall.exe"
    !define UNINSTALLER_EXE "${_UninstallerUp}/Uninstall.exe"
  !else if /FileExists "${_UninstallerExeBuilt}"
    !define UNINSTALLER_EXE "${_UninstallerExeBuilt}"
  !else
    !error "Define UNINSTALLER_EXE, the Uninstall.exe to install, before this include (a release has it in the folder above nsis/)"
  !endif
!endif
!ifndef UNINSTALLER_INSTALL_LOG
  !if /FileExists "${_UninstallerUp}/${_UninstallerTool}"
    !ifdef NSIS_WIN32_MAKENSIS
      !define UNINSTALLER_INSTALL_LOG "${_UninstallerUp}\${_UninstallerTool}"
    !else
      !define UNINSTALLER_INSTALL_LOG "${_UninstallerUp}/${_UninstallerTool}"
    !endif
  !else if /FileExists "${_UninstallerToolBuilt}"
    !define UNINSTALLER_INSTALL_LOG "${_UninstallerToolBuilt}"
  !else
    !error "Define UNINSTALLER_INSTALL_LOG, the install-log that configures Uninstall.exe (a release has install-log and install-log.exe in the folder above nsis/)"
  !endif
!endif

!define /ifndef UNINSTALLER_LANGUAGES "en"
!define /ifndef UNINSTALLER_PREVIOUS_TIMEOUT 120

; The display version gives the major and minor version numbers.
!ifdef UNINSTALLER_VERSION
  !ifndef UNINSTALLER_VERSION_MAJOR
    !searchparse /noerrors "${UNINSTALLER_VERSION}." "" UNINSTALLER_VERSION_MAJOR "."
  !endif
  !ifndef UNINSTALLER_VERSION_MINOR
    !searchparse /noerrors "${UNINSTALLER_VERSION}.0." "" UNINSTALLER_VERSION_SKIPPED "." UNINSTALLER_VERSION_MINOR "."
  !endif
!else ifdef UNINSTALLER_VERSION_MAJOR
  !ifdef UNINSTALLER_VERSION_MINOR
    !define UNINSTALLER_VERSION "${UNINSTALLER_VERSION_MAJOR}.${UNINSTALLER_VERSION_MINOR}"
  !else
    !define UNINSTALLER_VERSION "${UNINSTALLER_VERSION_MAJOR}"
  !endif
!endif

; One argument of a command line for the shell: in single quotes for sh (a
; quote in it becomes '"'"'), in double quotes for cmd. Define values hold no
; backtick (NSIS's own quote here), nor, on Windows, a double quote.
!macro _UninstallerArgument RESULT VALUE
  !ifdef NSIS_WIN32_MAKENSIS
    !define /redef ${RESULT} `"${VALUE}"`
  !else
    !searchreplace _UninstallerEscaped `${VALUE}` `'` `'"'"'`
    !define /redef ${RESULT} `'${_UninstallerEscaped}'`
    !undef _UninstallerEscaped
  !endif
!macroend
!macro _UninstallerOption NAME VALUE
  !insertmacro _UninstallerArgument _UninstallerValue `${VALUE}`
  !define /redef UNINSTALLER_CONFIGURE `${UNINSTALLER_CONFIGURE} ${NAME} ${_UninstallerValue}`
!macroend

!define UNINSTALLER_CONFIGURE "--remove-empty-folders --quiet-silent --exit-codes"
!insertmacro _UninstallerOption --language "${UNINSTALLER_LANGUAGES}"
!ifdef UNINSTALLER_KEY_NAME
  !insertmacro _UninstallerOption --key-name "${UNINSTALLER_KEY_NAME}"
!endif
; Without a settings key of its own the program has none for the uninstaller
; to remove.
!ifdef UNINSTALLER_SETTINGS_KEY
  !insertmacro _UninstallerOption --settings-key "${UNINSTALLER_SETTINGS_KEY}"
  !ifdef UNINSTALLER_SETTINGS_VALUES
    !insertmacro _UninstallerOption --settings-values "${UNINSTALLER_SETTINGS_VALUES}"
  !endif
!else
  !define /redef UNINSTALLER_CONFIGURE `${UNINSTALLER_CONFIGURE} --no-settings-key`
!endif
!ifdef UNINSTALLER_DISPLAY_NAME
  !insertmacro _UninstallerOption --product "${UNINSTALLER_DISPLAY_NAME}"
!endif
!ifdef UNINSTALLER_PUBLISHER
  !insertmacro _UninstallerOption --company "${UNINSTALLER_PUBLISHER}"
!endif
!ifdef UNINSTALLER_DESCRIPTION
  !insertmacro _UninstallerOption --description "${UNINSTALLER_DESCRIPTION}"
!endif
; The ANSI code page of the machines the installer is for, whose exact forms
; of the key names configure checks.
!ifdef UNINSTALLER_CODEPAGE
  !insertmacro _UninstallerOption --codepage "${UNINSTALLER_CODEPAGE}"
!endif
!ifdef UNINSTALLER_CONFIGURE_OPTIONS
  !define /redef UNINSTALLER_CONFIGURE `${UNINSTALLER_CONFIGURE} ${UNINSTALLER_CONFIGURE_OPTIONS}`
!endif

; Runs a command line at compile time and stops the compile unless it ends
; with 0. On Linux makensis turns every backslash of a !system command into
; a slash, which would change the key paths among the options: the command
; goes into a script for sh, which !appendfile writes as it is. cmd /c drops
; the first and the last quote of a command line that holds more than two:
; the whole line goes in one more pair.
!macro _UninstallerRun COMMAND
  !ifdef NSIS_WIN32_MAKENSIS
    !system `"${COMMAND}"` = 0
  !else
    !tempfile _UninstallerScript
    !appendfile "${_UninstallerScript}" `${COMMAND}$\n`
    !system `sh '${_UninstallerScript}'` = 0
    !delfile "${_UninstallerScript}"
    !undef _UninstallerScript
  !endif
!macroend

!tempfile UNINSTALLER_CONFIGURED
!delfile "${UNINSTALLER_CONFIGURED}"
!insertmacro _UninstallerArgument _UninstallerToolArgument "${UNINSTALLER_INSTALL_LOG}"
!insertmacro _UninstallerArgument _UninstallerIn "${UNINSTALLER_EXE}"
!insertmacro _UninstallerArgument _UninstallerOut "${UNINSTALLER_CONFIGURED}"
!insertmacro _UninstallerRun `${_UninstallerToolArgument} configure ${_UninstallerIn} -o ${_UninstallerOut} ${UNINSTALLER_CONFIGURE}`
!if ! /FileExists "${UNINSTALLER_CONFIGURED}"
  !error "install-log configure wrote no ${UNINSTALLER_CONFIGURED}"
!endif
!define UNINSTALLER_SHIPPED "${UNINSTALLER_CONFIGURED}"

; Signing: UNINSTALLER_SIGN is a command that signs the exe %1 into %2, e.g.
;   sign.sh --pkcs12 me.p12 --password-file pw %1 %2
; (the paths are put in quotes). It runs on the configured exe, whose
; resources the configuration changed.
!ifdef UNINSTALLER_SIGN
  !tempfile UNINSTALLER_SIGNED
  !delfile "${UNINSTALLER_SIGNED}"
  !insertmacro _UninstallerArgument _UninstallerSigned "${UNINSTALLER_SIGNED}"
  !searchreplace _UninstallerSign `${UNINSTALLER_SIGN}` `%1` `${_UninstallerOut}`
  !searchreplace _UninstallerSign `${_UninstallerSign}` `%2` `${_UninstallerSigned}`
  !insertmacro _UninstallerRun `${_UninstallerSign}`
  !if ! /FileExists "${UNINSTALLER_SIGNED}"
    !error "UNINSTALLER_SIGN wrote no signed exe (%2)"
  !endif
  !define /redef UNINSTALLER_SHIPPED "${UNINSTALLER_SIGNED}"
!endif

; The most FileRead takes at once.
!define /math UNINSTALLER_READ_MAX ${NSIS_MAX_STRLEN} - 1
!define UNINSTALLER_ENTRY_PARENT "Software\Microsoft\Windows\CurrentVersion\Uninstall"
; The settings key of an uninstaller from before the configuration.
!define UNINSTALLER_FIRST_SETTINGS_PARENT "Software\Quevarin\Brumalis"
; "UNCF", the configuration resource's first four bytes, and its flags.
!define UNINSTALLER_CONFIG_MAGIC 0x46434E55
!define UNINSTALLER_CONFIG_REMOVES_FOLDERS 0x0001
!define UNINSTALLER_CONFIG_QUIET_SILENT 0x0002
; SE_FILE_OBJECT, and the SetNamedSecurityInfoW flags: OWNER_, and DACL_
; with PROTECTED_ (nothing inherited) or UNPROTECTED_ (what the parent
; passes on) _SECURITY_INFORMATION.
!define UNINSTALLER_FILE_OBJECT 1
!define UNINSTALLER_OWNER 0x00000001
!define UNINSTALLER_PROTECTED_DACL 0x80000004
!define UNINSTALLER_INHERITED_DACL 0x20000004

; What the uninstaller's version resource holds (platform/uninstall.rc):
; configure never changes its internal and original file names; an exe from
; before the configuration has the string table as released, in French
; (FileDescription "D\xE9sinstallation du programme", ProductName
; "D\xE9sinstallation", made at run time: the include is ASCII).
!define UNINSTALLER_INTERNAL_NAME "Uninstall"
!define UNINSTALLER_ORIGINAL_FILENAME "Uninstall.exe"
!define UNINSTALLER_RELEASED_TABLE "040C04E4"
; The exit codes of a configured uninstaller after which its program is
; gone: everything removed, or removed with the user's own files left.
!define UNINSTALLER_EXIT_REMOVED 0
!define UNINSTALLER_EXIT_LEFTOVERS 145
; The characters that no file name holds and a wildcard: a path with one
; names no file, and NSIS's Delete would take it as a pattern.
!define UNINSTALLER_NOT_IN_NAMES '*?<>|"'

; The defines read here must come before the include; one that comes later
; would be missing from Uninstall.exe's configuration or the installer. Those
; the include defines itself when they are missing (UNINSTALLER_LANGUAGES,
; say) makensis refuses to define again anyway.
!macro _UninstallerDefines DO
  !insertmacro ${DO} UNINSTALLER_EXE
  !insertmacro ${DO} UNINSTALLER_INSTALL_LOG
  !insertmacro ${DO} UNINSTALLER_LANGUAGES
  !insertmacro ${DO} UNINSTALLER_PREVIOUS_TIMEOUT
  !insertmacro ${DO} UNINSTALLER_KEY_NAME
  !insertmacro ${DO} UNINSTALLER_SETTINGS_KEY
  !insertmacro ${DO} UNINSTALLER_SETTINGS_VALUES
  !insertmacro ${DO} UNINSTALLER_DISPLAY_NAME
  !insertmacro ${DO} UNINSTALLER_DISPLAY_ICON
  !insertmacro ${DO} UNINSTALLER_PUBLISHER
  !insertmacro ${DO} UNINSTALLER_DESCRIPTION
  !insertmacro ${DO} UNINSTALLER_VERSION
  !insertmacro ${DO} UNINSTALLER_VERSION_MAJOR
  !insertmacro ${DO} UNINSTALLER_VERSION_MINOR
  !insertmacro ${DO} UNINSTALLER_URL_INFO_ABOUT
  !insertmacro ${DO} UNINSTALLER_HELP_LINK
  !insertmacro ${DO} UNINSTALLER_CODEPAGE
  !insertmacro ${DO} UNINSTALLER_CONFIGURE_OPTIONS
  !insertmacro ${DO} UNINSTALLER_SIGN
  !insertmacro ${DO} UNINSTALLER_KEEP_FOLDER_ACCESS
!macroend
!macro _UninstallerSeen NAME
  !ifdef ${NAME}
    !define _UninstallerSeen_${NAME}
  !endif
!macroend
!macro _UninstallerDefinedLate NAME
  !ifdef ${NAME}
    !ifndef _UninstallerSeen_${NAME}
      !error "${NAME} is defined after the include of uninstaller.nsh: define it before"
    !endif
  !endif
!macroend
!insertmacro _UninstallerDefines _UninstallerSeen
!macro _UninstallerCheckDefines
  !insertmacro _UninstallerDefines _UninstallerDefinedLate
!macroend

; Stops the compile when a path that the script gives holds a wildcard: File
; would install every match, the log would keep the pattern as written, and
; a stopped install would delete every file it matches.
!macro _UninstallerNoWildcard MACRO TEXT
  !searchreplace _UninstallerPlain `${TEXT}` `*` ``
  !searchreplace _UninstallerPlain `${_UninstallerPlain}` `?` ``
  !if `${_UninstallerPlain}` != `${TEXT}`
    !error `${MACRO} takes the path of one file, never a wildcard (* or ?): ${TEXT}`
  !endif
  !undef _UninstallerPlain
!macroend

; ---------------------------------------------------------------------------
; The macros

Var UninstallerState       ; "", then "begun", "logging" from the first file on, "done"
Var UninstallerLog         ; the open INSTALL.LOG
Var UninstallerMainFile    ; the first logged path
Var UninstallerName        ; the program name taken from it
Var UninstallerKey         ; the name of the keys: UNINSTALLER_KEY_NAME or the program name
Var UninstallerPrevious    ; the earlier install's log, saved in $PLUGINSDIR, or ""
Var UninstallerMadeFolder  ; the outermost folder of $INSTDIR that this install made, or ""
Var UninstallerWasEmpty    ; 1 when $INSTDIR was missing or empty at the start
Var UninstallerTarget      ; where UninstallerPlaceExe writes Uninstall.exe
Var UninstallerSets        ; the registry path that names the sets of log lines, or ""
Var UninstallerProtected   ; 1 once $INSTDIR has the access list of its own
Var UninstallerPlacedExe   ; 1 once UninstallerEnd put Uninstall.exe where there was none
Var UninstallerControls    ; the control characters, which end a log line for the uninstaller
Var UninstallerLineBytes   ; a buffer for a carried line's bytes
Var UninstallerDescriptor  ; the security descriptor that UninstallerSecure gives, or 0
Var UninstallerOwnerSid    ; its owner
Var UninstallerAcl         ; its access list

!macro UninstallerBegin
  !insertmacro _UninstallerCheckDefines
  Call UninstallerBegin
!macroend
!define UninstallerBegin "!insertmacro UninstallerBegin"

; One file, no wildcard: installed into $OUTDIR (which must lie in $INSTDIR)
; under its own name, and logged.
!macro UninstallerFile SOURCE
  !insertmacro _UninstallerNoWildcard UninstallerFile `${SOURCE}`
  Push "${SOURCE}"
  Call UninstallerLogSource
  File "${SOURCE}"
!macroend
!define UninstallerFile "!insertmacro UninstallerFile"

; A file that the script makes itself, anywhere (a full path): logged before
; it is made, so that the uninstall deletes it.
!macro UninstallerLogPath PATH
  !insertmacro _UninstallerNoWildcard UninstallerLogPath `${PATH}`
  Push "${PATH}"
  Call UninstallerLogPath
!macroend
!define UninstallerLogPath "!insertmacro UninstallerLogPath"

; A shortcut, logged and made. For one with parameters, an icon or a
; description: ${UninstallerLogPath} LINK, then CreateShortcut LINK ...
!macro UninstallerShortcut LINK TARGET
  !insertmacro _UninstallerNoWildcard UninstallerShortcut `${LINK}`
  Push "${LINK}"
  Call UninstallerLogPath
  CreateShortcut "${LINK}" "${TARGET}"
!macroend
!define UninstallerShortcut "!insertmacro UninstallerShortcut"

!macro UninstallerEnd
  !insertmacro _UninstallerCheckDefines
  Call UninstallerEnd
!macroend
!define UninstallerEnd "!insertmacro UninstallerEnd"

; Runs the uninstaller of an earlier version of this program (found by its
; uninstall entry, UNINSTALLER_KEY_NAME) silently and returns once it and
; its removal script have ended. Anything else the entry names, or an
; uninstall that fails, stops the install before it writes anything.
!macro UninstallerRemovePrevious
  !ifndef UNINSTALLER_KEY_NAME
    !error "${UninstallerRemovePrevious} finds the earlier version by the name of its uninstall entry: define UNINSTALLER_KEY_NAME before the include"
  !endif
  Call UninstallerRemovePrevious
!macroend
!define UninstallerRemovePrevious "!insertmacro UninstallerRemovePrevious"

; For .onInstFailed: what this install had put in place goes again.
!macro UninstallerRollback
  Call UninstallerRollback
!macroend
!define UninstallerRollback "!insertmacro UninstallerRollback"

; ---------------------------------------------------------------------------
; Compile-time data: the configured exe, written to $UninstallerTarget

Function UninstallerPlaceExe
  File "/oname=$UninstallerTarget" "${UNINSTALLER_SHIPPED}"
FunctionEnd
!delfile "${UNINSTALLER_CONFIGURED}"
!ifdef UNINSTALLER_SIGNED
  !delfile "${UNINSTALLER_SIGNED}"
!endif

; ---------------------------------------------------------------------------
; Small helpers

; The text on the stack without the line ends (CR, LF) at its end.
Function UninstallerTrimLine
  Exch $0
  Push $1
  ${Do}
    StrCpy $1 $0 1 -1
    ${If} $1 != "$\r"
    ${AndIf} $1 != "$\n"
      ${Break}
    ${EndIf}
    StrCpy $0 $0 -1
  ${Loop}
  Pop $1
  Exch $0
FunctionEnd

; Where the last of the characters on top of the stack stands in the text
; below them: its index (characters compared with case), -1 when the text
; holds none of them.
Function UninstallerLastOf
  Exch $0      ; the characters
  Exch
  Exch $1      ; the text
  Push $2
  Push $3
  Push $4
  Push $5
  StrLen $2 $1
  ${Do}
    IntOp $2 $2 - 1
    ${IfThen} $2 < 0 ${|} ${Break} ${|}
    StrCpy $3 $1 1 $2
    StrCpy $4 0
    ${Do}
      StrCpy $5 $0 1 $4
      ${IfThen} $5 == "" ${|} ${Break} ${|}
      ${IfThen} $5 S== $3 ${|} ${Break} ${|}
      IntOp $4 $4 + 1
    ${Loop}
  ${LoopUntil} $5 != ""
  StrCpy $0 $2
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The folder of the path on the stack: what comes before its last backslash,
; "" when it has none.
Function UninstallerParent
  Exch $0
  Push $1
  Push $0
  Push "\"
  Call UninstallerLastOf
  Pop $1
  ${If} $1 < 0
    StrCpy $0 ""
  ${Else}
    StrCpy $0 $0 $1
  ${EndIf}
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

; Sets of log lines, each a volatile registry key of its own under
; HKEY_CURRENT_USER\Software (gone at the latest when the user signs off),
; whose value names are the lines: the registry finds one among thousands at
; once, and compares names without case, as Windows compares paths. Each set
; is deleted when the install ends or stops.
Function UninstallerMakeSets
  Push $0
  Push $1
  Push $2
  System::Call "kernel32::GetCurrentProcessId() i .r0"
  StrCpy $UninstallerSets "Software\Uninstaller install $0"
  ${ForEach} $2 1 2 + 1
    ${If} $2 = 1
      StrCpy $0 "$UninstallerSets previous"
    ${Else}
      StrCpy $0 "$UninstallerSets logged"
    ${EndIf}
    DeleteRegKey HKCU $0
    ; HKEY_CURRENT_USER, REG_OPTION_VOLATILE, KEY_ALL_ACCESS
    System::Call "advapi32::RegCreateKeyExW(p 0x80000001, w r0, i 0, p 0, i 1, i 0xf003f, p 0, *p .r1, p 0) i .r0"
    ${If} $0 = 0
      System::Call "advapi32::RegCloseKey(p r1)"
    ${EndIf}
  ${Next}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function UninstallerDeleteSets
  ${If} $UninstallerSets != ""
    DeleteRegKey HKCU "$UninstallerSets previous"
    DeleteRegKey HKCU "$UninstallerSets logged"
    StrCpy $UninstallerSets ""
  ${EndIf}
FunctionEnd

; Adds the line on the stack to the set named below it ("previous", "logged").
Function UninstallerAddToSet
  Exch $0      ; the line
  Exch
  Exch $1      ; the set
  WriteRegDWORD HKCU "$UninstallerSets $1" $0 1
  Pop $1
  Pop $0
FunctionEnd

; 1 when the line on the stack is in the set named below it, else 0.
Function UninstallerInSet
  Exch $0
  Exch
  Exch $1
  ClearErrors
  ReadRegDWORD $0 HKCU "$UninstallerSets $1" $0
  ${If} ${Errors}
  ${OrIf} $0 <> 1
    StrCpy $0 0
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; Every line of the log file on the stack into the set named below it.
Function UninstallerReadIntoSet
  Exch $0      ; the log
  Exch
  Exch $1      ; the set
  Push $2
  Push $3
  ClearErrors
  FileOpen $2 $0 r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileRead $2 $3
      ${IfThen} ${Errors} ${|} ${Break} ${|}
      Push $3
      Call UninstallerTrimLine
      Pop $3
      ${If} $3 != ""
        Push $1
        Push $3
        Call UninstallerAddToSet
      ${EndIf}
    ${Loop}
    FileClose $2
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The program name of a path, as the uninstaller takes it: cut at the last
; dot, then what follows the last backslash. Empty when there is none.
Function UninstallerProgramName
  Exch $0
  Push $1
  Push $0
  Push "."
  Call UninstallerLastOf
  Pop $1
  ${If} $1 < 0
    StrCpy $0 ""
  ${Else}
    StrCpy $0 $0 $1
    Push $0
    Push "\"
    Call UninstallerLastOf
    Pop $1
    ${If} $1 < 0
      StrCpy $0 ""
    ${Else}
      IntOp $1 $1 + 1
      StrCpy $0 $0 "" $1
    ${EndIf}
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; 1 when the two texts on the stack are the same name as Windows compares
; names of files and keys (ordinal, without case), else 0.
Function UninstallerSameName
  Exch $0
  Exch
  Exch $1
  ; bIgnoreCase; CSTR_EQUAL is 2.
  System::Call "kernel32::CompareStringOrdinal(w r0, i -1, w r1, i -1, i 1) i .r0"
  ${If} $0 = 2
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; 1 when the text below the top of the stack holds any of the characters on
; top (compared exactly), else 0.
Function UninstallerHoldsAny
  Exch $0      ; the characters
  Exch
  Exch $1      ; the text
  System::Call "shlwapi::StrPBrkW(w r1, w r0) p .r0"
  ${If} $0 P<> 0
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; How many names the path on top of the stack has below the folder under
; it, when it is a plain path there, by the uninstaller's own rule for its
; folders: the folder exactly as written, a backslash, then names separated
; by single backslashes, none empty, none ending in a dot or a space (so no
; "." or "..": Win32 drops those and names another file), and no "/" or ":"
; anywhere after the folder. 0 for any other path.
Function UninstallerNamesBelow
  Exch $0      ; the path
  Exch
  Exch $1      ; the folder
  Push $2
  Push $3
  Push $4
  StrLen $2 "$1\"
  StrCpy $3 $0 $2
  ${If} $3 S!= "$1\"
    StrCpy $0 0
  ${Else}
    StrCpy $1 $0 "" $2
    StrCpy $0 1        ; the names so far
    StrCpy $2 0        ; where in the rest
    StrCpy $4 "\"      ; the character before, as if the rest began a name
    ${Do}
      StrCpy $3 $1 1 $2
      ${If} $3 == "/"
      ${OrIf} $3 == ":"
        StrCpy $0 0
      ${ElseIf} $3 == "\"
      ${OrIf} $3 == ""
        ${If} $4 == "\"
        ${OrIf} $4 == "."
        ${OrIf} $4 == " "
          StrCpy $0 0
        ${ElseIf} $3 == "\"
          IntOp $0 $0 + 1
        ${EndIf}
      ${EndIf}
      ${IfThen} $0 = 0 ${|} ${Break} ${|}
      ${IfThen} $3 == "" ${|} ${Break} ${|}
      StrCpy $4 $3
      IntOp $2 $2 + 1
    ${Loop}
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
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

; ---------------------------------------------------------------------------
; Stopping, and undoing what the install did

; Stops the install, in silent mode too, with the message on the stack (why,
; and what to change), after undoing what the install had put in place.
Function UninstallerFail
  Exch $0
  ${If} $UninstallerState == "logging"
    StrCpy $0 "$0$\r$\n$\r$\nThe install has stopped, and the files it had installed have been removed again."
  ${Else}
    StrCpy $0 "$0$\r$\n$\r$\nThe install has stopped before installing anything."
  ${EndIf}
  Call UninstallerRollback
  StrCpy $UninstallerState ""
  DetailPrint "$0"
  MessageBox MB_OK|MB_ICONSTOP "$0" /SD IDOK
  SetErrorLevel 2
  Quit
FunctionEnd

; Removes, deepest first, the folders between the path on the stack and
; $INSTDIR that are empty now; never $INSTDIR, never through a junction or
; another reparse point, never a folder that holds anything (RMDir without /r).
Function UninstallerRemoveEmptied
  Exch $0
  Push $1
  Push $2
  StrLen $1 "$INSTDIR\"
  ${Do}
    Push $0
    Call UninstallerParent
    Pop $0
    StrCpy $2 $0 $1
    ${If} $2 != "$INSTDIR\"
    ${OrIf} $0 == "$INSTDIR"
      ${Break}
    ${EndIf}
    ; FILE_ATTRIBUTE_REPARSE_POINT
    System::Call "kernel32::GetFileAttributesW(w r0) i .r2"
    ${If} $2 = -1
      ${Break}
    ${EndIf}
    IntOp $2 $2 & 0x400
    ${IfThen} $2 <> 0 ${|} ${Break} ${|}
    ClearErrors
    RMDir $0
    ${IfThen} ${Errors} ${|} ${Break} ${|}
  ${Loop}
  Pop $2
  Pop $1
  Pop $0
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

; Deletes the files this install logged (those of an earlier install of the
; same program stay: they are the files it overwrote), the folders that
; leaves empty, and the log; an earlier install's log comes back; the
; install folder goes when this install made it.
Function UninstallerRollback
  ${If} $UninstallerState != "logging"
  ${AndIf} $UninstallerState != "begun"
    Return
  ${EndIf}
  Push $0
  Push $1
  Push $2
  Push $3
  ${If} $UninstallerState == "logging"
  ${AndIf} $UninstallerLog != ""
    FileClose $UninstallerLog
    StrCpy $UninstallerLog ""
  ${EndIf}
  ; The installer's current folder is $OUTDIR, which no RMDir could remove.
  Call UninstallerLeaveOutDir
  ${If} $UninstallerPrevious != ""
  ${AndIf} $UninstallerState == "logging"
    Push "previous"
    Push "$UninstallerPrevious"
    Call UninstallerReadIntoSet
  ${EndIf}
  ; Files first, then folders: a folder empties only once all its files are gone.
  ${ForEach} $2 1 2 + 1
    ${IfThen} $UninstallerState != "logging" ${|} ${Break} ${|}
    ClearErrors
    FileOpen $0 "$INSTDIR\INSTALL.LOG" r
    ${IfThen} ${Errors} ${|} ${Break} ${|}
    ${Do}
      ClearErrors
      FileRead $0 $1
      ${IfThen} ${Errors} ${|} ${Break} ${|}
      Push $1
      Call UninstallerTrimLine
      Pop $1
      ${IfThen} $1 == "" ${|} ${Continue} ${|}
      ${If} $UninstallerPrevious != ""
        Push "previous"
        Push $1
        Call UninstallerInSet
        Pop $3
        ${IfThen} $3 = 1 ${|} ${Continue} ${|}
      ${EndIf}
      ${If} $2 = 1
        Delete $1
      ${Else}
        Push $1
        Call UninstallerRemoveEmptied
      ${EndIf}
    ${Loop}
    FileClose $0
  ${Next}
  ${If} $UninstallerPlacedExe = 1
    Delete "$INSTDIR\Uninstall.exe"
  ${EndIf}
  ${If} $UninstallerPrevious != ""
    CopyFiles /SILENT "$UninstallerPrevious" "$INSTDIR\INSTALL.LOG"
  ${Else}
    ${IfThen} $UninstallerState == "logging" ${|} Delete "$INSTDIR\INSTALL.LOG" ${|}
    ${If} $UninstallerMadeFolder != ""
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
    ${EndIf}
  ${EndIf}
  Call UninstallerDeleteSets
  StrCpy $UninstallerState ""
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; ---------------------------------------------------------------------------
; Checking paths

; The length in bytes of the text on the stack in the ANSI code page, -1
; when it does not convert exactly (no best fit) or is over 2047 bytes.
Function UninstallerAnsiBytes
  Exch $0
  Push $1
  Push $2
  Push $3
  System::Alloc 2048
  Pop $3
  StrCpy $2 0
  ; CP_ACP, WC_NO_BEST_FIT_CHARS; $2 tells whether the default character was used.
  System::Call "kernel32::WideCharToMultiByte(i 0, i 0x400, w r0, i -1, p r3, i 2048, p 0, *i 0 r2) i .r1"
  System::Free $3
  ${If} $1 = 0
  ${OrIf} $2 <> 0
    StrCpy $0 -1
  ${Else}
    IntOp $0 $1 - 1
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The path on the stack must convert to the ANSI code page exactly and fit
; in the uninstaller's 259 bytes; otherwise the install stops.
Function UninstallerCheckPath
  Exch $0
  Push $1
  Push $0
  Call UninstallerAnsiBytes
  Pop $1
  ${If} $1 < 0
    System::Call "kernel32::GetACP() i .r1"
    Push "The ANSI code page of this system (code page $1) cannot write this name exactly, so the uninstaller could not use it: $0$\r$\n$\r$\nInstall into a folder, and give the files names, made of letters that code page has."
    Call UninstallerFail
  ${EndIf}
  ${If} $1 > 259
    Push "This path is $1 bytes long in the ANSI code page, more than the 259 that the uninstaller reads: $0$\r$\n$\r$\nChoose a shorter install folder, or give the file a shorter name."
    Call UninstallerFail
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; A name that the uninstaller takes in the ANSI code page (on top of the
; stack; below it, what it names) must convert exactly; otherwise the
; install stops: the uninstaller would refuse its configuration, and every
; uninstall would stop with an error.
Function UninstallerCheckName
  Exch $0      ; the name
  Exch
  Exch $1      ; what it names
  Push $2
  Push $0
  Call UninstallerAnsiBytes
  Pop $2
  ${If} $2 < 0
    System::Call "kernel32::GetACP() i .r2"
    Push "The ANSI code page of this system (code page $2) cannot write the $1 $\"$0$\" exactly, so the uninstaller could not remove it, and every uninstall would stop with an error.$\r$\n$\r$\nThis installer is made for systems whose code page has the letters of that name."
    Call UninstallerFail
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The names that the uninstaller takes in the ANSI code page, split as
; configure splits them, each converted as UninstallerCheckName does.
Function UninstallerCheckNames
  Push $0
  Push $1
  Push $2
  Push $3
  !ifdef UNINSTALLER_KEY_NAME
    Push "key name"
    Push "${UNINSTALLER_KEY_NAME}"
    Call UninstallerCheckName
  !endif
  !ifdef UNINSTALLER_SETTINGS_KEY
    Push "settings key"
    Push "${UNINSTALLER_SETTINGS_KEY}"
    Call UninstallerCheckName
    !ifdef UNINSTALLER_SETTINGS_VALUES
      StrCpy $0 "${UNINSTALLER_SETTINGS_VALUES}"
      StrCpy $1 0
      StrCpy $2 ""
      ${Do}
        StrCpy $3 $0 1 $1
        ${If} $3 == ","
        ${OrIf} $3 == ""
          Push "settings value name"
          Push $2
          Call UninstallerCheckName
          StrCpy $2 ""
        ${Else}
          StrCpy $2 "$2$3"
        ${EndIf}
        IntOp $1 $1 + 1
      ${LoopUntil} $3 == ""
    !endif
  !endif
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Checks $INSTDIR, and notes what of it this install is about to make.
Function UninstallerBegin
  Push $0
  Push $1
  Push $2
  Push $3
  ${If} $UninstallerState == "logging"
    Push "UninstallerBegin came twice"
    Call UninstallerFail
  ${EndIf}
  StrCpy $UninstallerState ""
  StrCpy $UninstallerMainFile ""
  StrCpy $UninstallerPrevious ""
  StrCpy $UninstallerSets ""
  StrCpy $UninstallerMadeFolder ""
  StrCpy $UninstallerProtected 0
  StrCpy $UninstallerPlacedExe 0
  StrCpy $UninstallerControls ""
  ${For} $0 1 31
    IntFmt $1 "%c" $0
    StrCpy $UninstallerControls "$UninstallerControls$1"
  ${Next}
  IntFmt $1 "%c" 0x7F
  StrCpy $UninstallerControls "$UninstallerControls$1"
  ; NSIS gives a drive root as "C:" (or "C:\").
  StrCpy $0 "$INSTDIR" "" 1
  ${If} $0 == ":"
  ${OrIf} $0 == ":\"
    Push "The uninstaller cannot remove a program installed in the root of a drive: $INSTDIR$\r$\n$\r$\nChoose a folder."
    Call UninstallerFail
  ${EndIf}
  ; The folders this install makes, so that a stopped install removes them
  ; again: those missing now, or, when a SetOutPath came first, those made
  ; since the installer started and still empty.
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
  StrCpy $UninstallerState "begun"
  Push "$INSTDIR\Uninstall.exe"
  Call UninstallerCheckPath
  Call UninstallerCheckNames

  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; 1 when the uninstall entry $UninstallerKey (HKLM, 32-bit view) names
; $INSTDIR: its InstallLocation is $INSTDIR, or its UninstallString starts
; $INSTDIR\Uninstall.exe, as Windows compares names. Else 0, no entry too.
Function UninstallerEntryNamesFolder
  Push $0
  Push $1
  SetRegView 32
  ReadRegStr $0 HKLM "${UNINSTALLER_ENTRY_PARENT}\$UninstallerKey" "InstallLocation"
  ReadRegStr $1 HKLM "${UNINSTALLER_ENTRY_PARENT}\$UninstallerKey" "UninstallString"
  SetRegView lastused
  Push $0
  Push "$INSTDIR"
  Call UninstallerSameName
  Pop $0
  Push $1
  Call UninstallerEntryExe
  Pop $1
  ${If} $0 = 0
  ${AndIf} $1 != ""
    Push $1
    Push "$INSTDIR\Uninstall.exe"
    Call UninstallerSameName
    Pop $0
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; Before the first line is written, what $INSTDIR already holds of an
; uninstaller must be this program's earlier install, else the install
; stops: an Uninstall.exe must be ours, and an INSTALL.LOG is adopted only
; when its first line gives this program's name, our Uninstall.exe lies
; beside it, and this program's uninstall entry names $INSTDIR (only an
; administrator writes it; anyone may make a folder at a drive's root and
; put a log there).
Function UninstallerCheckEarlier
  Push $0
  Push $1
  ${If} ${FileExists} "$INSTDIR\Uninstall.exe"
    Push "$INSTDIR\Uninstall.exe"
    Call UninstallerOurFlags
    Pop $0
    ${If} $0 = -2
      Push "$INSTDIR holds an Uninstall.exe that is not this uninstaller: another program's, perhaps. Installing $UninstallerName here would replace it.$\r$\n$\r$\nChoose another folder."
      Call UninstallerFail
    ${EndIf}
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\INSTALL.LOG"
    StrCpy $1 ""
    ClearErrors
    FileOpen $0 "$INSTDIR\INSTALL.LOG" r
    ${IfNot} ${Errors}
      FileRead $0 $1
      FileClose $0
    ${EndIf}
    Push $1
    Call UninstallerTrimLine
    Pop $1
    Push $1
    Push $UninstallerControls
    Call UninstallerHoldsAny
    Pop $0
    ${IfThen} $0 = 1 ${|} StrCpy $1 "" ${|}
    Push $1
    Call UninstallerProgramName
    Pop $1
    Push $1
    Push $UninstallerName
    Call UninstallerSameName
    Pop $0
    ${If} $1 == ""
      StrCpy $1 "its first line names no program"
    ${ElseIf} $0 = 0
      StrCpy $1 "it is the log of $1"
    ${ElseIfNot} ${FileExists} "$INSTDIR\Uninstall.exe"
      StrCpy $1 "no Uninstall.exe lies beside it"
    ${Else}
      Call UninstallerEntryNamesFolder
      Pop $0
      StrCpy $1 ""
      ${IfThen} $0 = 0 ${|} StrCpy $1 "the uninstall entry $UninstallerKey does not name this folder" ${|}
    ${EndIf}
    ${If} $1 != ""
      Push "$INSTDIR holds an install log (INSTALL.LOG) that is not an earlier install of $UninstallerName: $1. Installing here would make the uninstall of $UninstallerName delete the files that log names.$\r$\n$\r$\nChoose another folder."
      Call UninstallerFail
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; Before the first line is written: what $INSTDIR holds is checked, and this
; program's earlier log kept, to carry its lines into the new log. Then the
; folder is made, protected and the log opened.
Function UninstallerStartLog
  Call UninstallerCheckEarlier
  ${If} ${FileExists} "$INSTDIR\INSTALL.LOG"
    InitPluginsDir
    StrCpy $UninstallerPrevious "$PLUGINSDIR\previous.log"
    CopyFiles /SILENT "$INSTDIR\INSTALL.LOG" "$UninstallerPrevious"
    Call UninstallerMakeSets
  ${EndIf}

  CreateDirectory "$INSTDIR"
  Call UninstallerProtectFolder
  ClearErrors
  FileOpen $UninstallerLog "$INSTDIR\INSTALL.LOG" w
  ${If} ${Errors}
    Push "Cannot write $INSTDIR\INSTALL.LOG"
    Call UninstallerFail
  ${EndIf}
  StrCpy $UninstallerState "logging"
FunctionEnd

; An elevated uninstall trusts INSTALL.LOG and the exe beside it: in a
; folder that ordinary users may change, they would choose what an
; administrator's uninstall deletes. Outside Program Files (which is
; protected already) the install folder gets an access list of its own, when
; this install made it or finds it empty or holding this program: only
; administrators and SYSTEM may change it, users read and run. A folder
; that holds anything else keeps its access list.
Function UninstallerProtectFolder
  !ifndef UNINSTALLER_KEEP_FOLDER_ACCESS
  Push $0
  Push $1
  ${Do}
    ${If} $UninstallerMadeFolder == ""
    ${AndIf} $UninstallerWasEmpty <> 1
    ${AndIf} $UninstallerPrevious == ""
      DetailPrint "The access list of $INSTDIR, which holds other files, stays as it is"
      ${Break}
    ${EndIf}
    StrCpy $1 "$INSTDIR\"
    StrLen $0 "$PROGRAMFILES\"
    StrCpy $0 $1 $0
    ${IfThen} $0 == "$PROGRAMFILES\" ${|} ${Break} ${|}
    StrLen $0 "$PROGRAMFILES64\"
    StrCpy $0 $1 $0
    ${IfThen} $0 == "$PROGRAMFILES64\" ${|} ${Break} ${|}
    Call UninstallerMayTakeOwnership
    ; Owner Administrators; protected: nothing inherited from the parent;
    ; inherited by every file and folder inside.
    Push "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
    Call UninstallerDescribe
    Push "$INSTDIR"
    Push ${UNINSTALLER_PROTECTED_DACL}
    Call UninstallerSecure
    Pop $0
    Push ""
    Call UninstallerDescribe
    ${If} $0 = 0
      StrCpy $UninstallerProtected 1
    ${Else}
      DetailPrint "Could not restrict the access list of $INSTDIR (error $0)"
    ${EndIf}
  ${LoopUntil} 1 = 1
  Pop $1
  Pop $0
  !endif
FunctionEnd

; Enables SeTakeOwnershipPrivilege, which an administrator's token holds
; disabled: it lets UninstallerSecure make a file that denies administrators
; WRITE_OWNER theirs. Nothing happens for a token without it.
Function UninstallerMayTakeOwnership
  Push $0
  Push $1
  Push $2
  System::Call "kernel32::GetCurrentProcess() p .r0"
  ; TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY
  System::Call "advapi32::OpenProcessToken(p r0, i 0x28, *p .r1) i .r0"
  ${If} $0 <> 0
    ; TOKEN_PRIVILEGES: one LUID_AND_ATTRIBUTES, SE_PRIVILEGE_ENABLED.
    System::Call "*(i 1, i 0, i 0, i 2) p .r2"
    IntPtrOp $0 $2 + 4
    System::Call "advapi32::LookupPrivilegeValueW(p 0, w 'SeTakeOwnershipPrivilege', p r0) i .r0"
    ${If} $0 <> 0
      System::Call "advapi32::AdjustTokenPrivileges(p r1, i 0, p r2, i 0, p 0, p 0) i"
    ${EndIf}
    System::Free $2
    System::Call "kernel32::CloseHandle(p r1)"
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Makes the security descriptor of the SDDL text on the stack the one that
; UninstallerSecure gives, freeing the one before ("" frees it only).
Function UninstallerDescribe
  Exch $0
  Push $1
  ${If} $UninstallerDescriptor != ""
  ${AndIf} $UninstallerDescriptor P<> 0
    System::Call "kernel32::LocalFree(p $UninstallerDescriptor)"
  ${EndIf}
  StrCpy $UninstallerDescriptor 0
  StrCpy $UninstallerOwnerSid 0
  StrCpy $UninstallerAcl 0
  ${If} $0 != ""
    System::Call "advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w r0, i 1, *p .r1, p 0) i .r0"
    ${If} $0 <> 0
      StrCpy $UninstallerDescriptor $1
      System::Call "advapi32::GetSecurityDescriptorOwner(p r1, *p .r0, *i) i"
      StrCpy $UninstallerOwnerSid $0
      System::Call "advapi32::GetSecurityDescriptorDacl(p r1, *i, *p .r0, *i) i"
      StrCpy $UninstallerAcl $0
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; Gives the path below the top of the stack the owner of the descriptor
; that UninstallerDescribe made (the Administrators group), then its access
; list, with the flags on top. Owner first: someone else's file that lets
; administrators write it but not change its access list becomes theirs,
; and an owner may always change the access list. Returns the first error,
; 0 for none.
Function UninstallerSecure
  Exch $0      ; the flags
  Exch
  Exch $1      ; the path
  Push $2
  ; ERROR_INVALID_PARAMETER when there is no descriptor.
  StrCpy $2 87
  ${If} $UninstallerOwnerSid P<> 0
    System::Call "advapi32::SetNamedSecurityInfoW(w r1, i ${UNINSTALLER_FILE_OBJECT}, i ${UNINSTALLER_OWNER}, p $UninstallerOwnerSid, p 0, p 0, p 0) i .r2"
    ${If} $2 = 0
      System::Call "advapi32::SetNamedSecurityInfoW(w r1, i ${UNINSTALLER_FILE_OBJECT}, i r0, p 0, p 0, p $UninstallerAcl, p 0) i .r2"
    ${EndIf}
  ${EndIf}
  StrCpy $0 $2
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; A path that this install wrote in the protected $INSTDIR (on the stack)
; gets the Administrators group as its owner and the access list the
; folder passes on: a file that someone had put there before the install
; overwrote it would otherwise stay theirs, and they could change its
; access list again. A path that is gone is passed over; a link or junction
; (a reparse point) is never followed, nor its target changed. Returns why
; the install must stop, "" when it need not.
Function UninstallerOwnWrittenPath
  Exch $0
  Push $1
  System::Call "kernel32::GetFileAttributesW(w r0) i .r1"
  ${If} $1 = -1
    StrCpy $0 ""
  ${Else}
    IntOp $1 $1 & 0x400
    ${If} $1 <> 0
      StrCpy $0 "$0 is a link (a reparse point), which this install did not make: someone may have put it there to redirect the install.$\r$\n$\r$\nChoose another folder."
    ${Else}
      Push $0
      Push ${UNINSTALLER_INHERITED_DACL}
      Call UninstallerSecure
      Pop $1
      ${If} $1 <> 0
        StrCpy $0 "Could not make the Administrators group the owner of $0 (error $1): whoever owns it could still change it.$\r$\n$\r$\nChoose another folder."
      ${Else}
        StrCpy $0 ""
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; The folders between $INSTDIR and the path on the stack, outermost first,
; through UninstallerOwnWrittenPath, which stops at a link; returns why the
; install must stop, "" when it need not.
Function UninstallerOwnWay
  Exch $0
  Push $1
  Push $2
  Push $3
  StrCpy $3 ""
  StrLen $1 "$INSTDIR\"
  ${Do}
    StrCpy $2 $0 1 $1
    ${If} $2 == "\"
      StrCpy $2 $0 $1
      Push $2
      Call UninstallerOwnWrittenPath
      Pop $3
      ${IfThen} $3 != "" ${|} ${Break} ${|}
    ${EndIf}
    IntOp $1 $1 + 1
  ${LoopUntil} $2 == ""
  StrCpy $0 $3
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; After the install wrote its files into a protected $INSTDIR: every path
; the new log names below it, the folders on their way (outermost first,
; so that none is reached through a link), Uninstall.exe and the log.
Function UninstallerOwnWritten
  ${If} $UninstallerProtected <> 1
    Return
  ${EndIf}
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $5 ""      ; why the install stops
  ; Owner Administrators; an empty list of its own: only what the folder
  ; passes on.
  Push "O:BAD:"
  Call UninstallerDescribe
  ClearErrors
  FileOpen $0 "$INSTDIR\INSTALL.LOG" r
  ${IfNot} ${Errors}
    StrCpy $3 ""    ; the folder of the path before, whose way is done
    ${Do}
      ClearErrors
      FileRead $0 $1
      ${IfThen} ${Errors} ${|} ${Break} ${|}
      Push $1
      Call UninstallerTrimLine
      Pop $1
      Push "$INSTDIR"
      Push $1
      Call UninstallerNamesBelow
      Pop $2
      ${IfThen} $2 < 1 ${|} ${Continue} ${|}
      Push $1
      Call UninstallerParent
      Pop $4
      ${If} $4 S!= $3
        Push $1
        Call UninstallerOwnWay
        Pop $5
        StrCpy $3 $4
      ${EndIf}
      ${If} $5 == ""
        Push $1
        Call UninstallerOwnWrittenPath
        Pop $5
      ${EndIf}
    ${LoopUntil} $5 != ""
    FileClose $0
  ${EndIf}
  ${If} $5 == ""
    Push "$INSTDIR\Uninstall.exe"
    Call UninstallerOwnWrittenPath
    Pop $5
  ${EndIf}
  ${If} $5 == ""
    Push "$INSTDIR\INSTALL.LOG"
    Call UninstallerOwnWrittenPath
    Pop $5
  ${EndIf}
  Push ""
  Call UninstallerDescribe
  ${If} $5 != ""
    Push $5
    Call UninstallerFail
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The full path on the stack, checked and written to the log; the first
; one as the main file, which names the program.
Function UninstallerLogChecked
  Exch $0
  Push $1
  ${If} $0 == "$INSTDIR\Uninstall.exe"
  ${OrIf} $0 == "$INSTDIR\INSTALL.LOG"
    Push "The uninstaller and its log are not logged: $0"
    Call UninstallerFail
  ${EndIf}
  ; A wildcard the script made at run time, or a character that no file
  ; name holds: a stopped install's Delete would take it as a pattern and
  ; delete every file it matches, and the uninstaller would delete nothing.
  Push $0
  Push '${UNINSTALLER_NOT_IN_NAMES}'
  Call UninstallerHoldsAny
  Pop $1
  ${If} $1 = 1
    Push "A logged path names one file, and no file name holds * ? < > | or $\": $0$\r$\n$\r$\nA wildcard would make a stopped install delete every file it matches, and the uninstall would leave it; log each file by its own name."
    Call UninstallerFail
  ${EndIf}
  Push $0
  Call UninstallerCheckPath

  ${If} $UninstallerState == "begun"
    StrCpy $UninstallerMainFile $0
    Push $0
    Call UninstallerProgramName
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
  ${If} $UninstallerPrevious != ""
    Push "logged"
    Push $0
    Call UninstallerAddToSet
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; The source on the stack names the file that File puts into $OUTDIR: checks
; and logs $OUTDIR\name.
Function UninstallerLogSource
  Exch $0
  Push $1
  Push $2
  ${If} $UninstallerState != "begun"
  ${AndIf} $UninstallerState != "logging"
    Push "UninstallerFile outside UninstallerBegin and UninstallerEnd: $0"
    Call UninstallerFail
  ${EndIf}
  ; The name: what follows the source's last backslash or slash.
  Push $0
  Push "\/"
  Call UninstallerLastOf
  Pop $1
  IntOp $1 $1 + 1
  StrCpy $0 $0 "" $1
  StrCpy $0 "$OUTDIR\$0"

  StrLen $1 "$INSTDIR\"
  StrCpy $2 $0 $1
  ${If} $2 != "$INSTDIR\"
    Push "UninstallerFile installs into $$OUTDIR, which must lie inside the install folder; for a file elsewhere, use UninstallerLogPath: $0"
    Call UninstallerFail
  ${EndIf}
  Push $0
  Call UninstallerLogChecked
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; A full path on the stack (C:\... or \\server\share\...) of a file that the
; script makes itself.
Function UninstallerLogPath
  Exch $0
  Push $1
  ${If} $UninstallerState != "logging"
    Push "UninstallerLogPath and UninstallerShortcut come after the main file, the first UninstallerFile, and before UninstallerEnd: $0"
    Call UninstallerFail
  ${EndIf}
  StrCpy $1 $0 2 1
  ${If} $1 != ":\"
    StrCpy $1 $0 2
    ${If} $1 != "\\"
      Push "Not a full path (C:\... or \\server\share\...), which the uninstaller would never delete: $0"
      Call UninstallerFail
    ${EndIf}
    StrCpy $1 $0 2 2
    ${If} $1 == "?\"
    ${OrIf} $1 == ".\"
      Push "A device or raw path, which the uninstaller never deletes: $0"
      Call UninstallerFail
    ${EndIf}
  ${EndIf}
  Push $0
  Call UninstallerLogChecked
  Pop $1
  Pop $0
FunctionEnd

; ---------------------------------------------------------------------------
; The end: the earlier log's lines, Uninstall.exe, the uninstall entry

; 1 when the folder on the stack is one of the shortcut folders the
; include's users log shortcuts in: $SMPROGRAMS or $DESKTOP, all users' or
; the current user's, else 0.
Function UninstallerIsShortcutFolder
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $3 0
  ; CSIDL_PROGRAMS, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS,
  ; CSIDL_COMMON_DESKTOPDIRECTORY, as NSIS takes them.
  ${ForEach} $1 0 3 + 1
    ${Select} $1
      ${Case} 0
        StrCpy $2 0x0002
      ${Case} 1
        StrCpy $2 0x0010
      ${Case} 2
        StrCpy $2 0x0017
      ${CaseElse}
        StrCpy $2 0x0019
    ${EndSelect}
    System::Call "shell32::SHGetFolderPathW(p 0, i r2, p 0, i 0, w .r2) i .r4"
    ${If} $4 = 0
    ${AndIf} $2 S== $0
      StrCpy $3 1
    ${EndIf}
  ${Next}
  StrCpy $0 $3
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Why a line of the earlier log (on the stack, as read) names nothing that
; this program's earlier install put in place, "" when it may: a plain path
; below $INSTDIR, or one directly in a shortcut folder.
Function UninstallerForeignLine
  Exch $0
  Push $1
  Push $2
  Push $0
  Push $UninstallerControls
  Call UninstallerHoldsAny
  Pop $1
  Push $0
  Push '${UNINSTALLER_NOT_IN_NAMES}'
  Call UninstallerHoldsAny
  Pop $2
  IntOp $1 $1 | $2
  Push "$INSTDIR"
  Push $0
  Call UninstallerNamesBelow
  Pop $2
  ${If} $1 = 1
    StrCpy $0 "it holds a character that ends a line for the uninstaller or that no file name has"
  ${ElseIf} $0 == "$INSTDIR\Uninstall.exe"
  ${OrIf} $0 == "$INSTDIR\INSTALL.LOG"
    StrCpy $0 "the uninstaller and its log are not logged"
  ${ElseIf} $2 > 0
    StrCpy $0 ""
  ${Else}
    Push $0
    Call UninstallerParent
    Pop $1
    Push $1
    Call UninstallerIsShortcutFolder
    Pop $2
    ${If} $2 = 1
      Push $1
      Push $0
      Call UninstallerNamesBelow
      Pop $2
    ${EndIf}
    ${If} $2 = 1
      StrCpy $0 ""
    ${Else}
      StrCpy $0 "it lies outside $INSTDIR and the shortcut folders"
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The bytes of the text on top of the stack in the ANSI code page (no best
; fit) into the buffer below it, when they are exactly the first bytes of
; the line as read (the two below: its bytes, their number) and only bytes
; that end a line for the uninstaller (0x00-0x1F, 0x7F) follow them. Returns
; their number, -1 when the text is not what the uninstaller will read.
Function UninstallerReadsAsWritten
  Exch $0      ; the text
  Exch
  Exch $1      ; the buffer for its bytes, 4096
  Exch 2
  Exch $2      ; the number of bytes read
  Exch 3
  Exch $3      ; the bytes read
  Push $4
  Push $5
  Push $6
  StrCpy $5 0
  System::Call "kernel32::WideCharToMultiByte(i 0, i 0x400, w r0, i -1, p r1, i 4096, p 0, *i 0 r5) i .r4"
  IntOp $4 $4 - 1
  ${If} $4 < 1
  ${OrIf} $5 <> 0
  ${OrIf} $4 > $2
    StrCpy $0 -1
  ${Else}
    StrCpy $0 $4
    System::Call "ntdll::RtlCompareMemory(p r3, p r1, i r4) i .r5"
    ${IfThen} $5 <> $4 ${|} StrCpy $0 -1 ${|}
    ${DoWhile} $4 < $2
      IntPtrOp $5 $3 + $4
      System::Call "*$5(&i1 .r6)"
      IntOp $6 $6 & 0xFF
      ${If} $6 >= 0x20
      ${AndIf} $6 <> 0x7F
        StrCpy $0 -1
      ${EndIf}
      IntOp $4 $4 + 1
    ${Loop}
  ${EndIf}
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Exch 2
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; One line of the earlier log into the new log (the text on top of the
; stack, which FileRead read from the file at the bottom between the two
; offsets in between), when it names what the earlier install put in place
; (UninstallerForeignLine) and reads as written (UninstallerReadsAsWritten),
; as those bytes and CR LF; otherwise the details say why it is left out.
Function UninstallerCarryLine
  Exch $0      ; the text
  Exch
  Exch $1      ; the offset after it
  Exch 2
  Exch $2      ; the offset where it begins
  Exch 3
  Exch $3      ; the file
  Push $4
  Push $5
  Push $6
  IntOp $4 $1 - $2
  StrCpy $5 -1
  IntPtrOp $6 $UninstallerLineBytes + 4096
  ${If} $4 <= 4096
    FileSeek $3 $2 SET
    System::Call "kernel32::ReadFile(p r3, p $UninstallerLineBytes, i r4, *i .r4, p 0) i .r5"
    FileSeek $3 $1 SET
    ${If} $5 <> 0
      Push $UninstallerLineBytes
      Push $4
      Push $6
      Push $0
      Call UninstallerReadsAsWritten
      Pop $5
    ${Else}
      StrCpy $5 -1
    ${EndIf}
  ${EndIf}
  Push $0
  Call UninstallerForeignLine
  Pop $4
  ${If} $5 > 259
    StrCpy $4 "it is longer than the 259 bytes the uninstaller reads"
  ${ElseIf} $5 < 0
    StrCpy $4 "it does not read back as written in the ANSI code page"
  ${EndIf}
  ${If} $4 != ""
    DetailPrint "Left out of the new log, as $4: $0"
  ${Else}
    System::Call "kernel32::WriteFile(p $UninstallerLog, p r6, i r5, *i, p 0) i"
    FileWrite $UninstallerLog "$\r$\n"
    Push "logged"
    Push $0
    Call UninstallerAddToSet
  ${EndIf}
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Exch 2
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The lines of an earlier install's log that this install did not write go
; into the new log, so that the uninstall removes the files of every
; version, but only those that name what that install put in place, judged
; as the uninstaller will read them (UninstallerCarryLine). A line longer
; than FileRead takes comes in pieces; the first one is judged (and left
; out: it is far longer than the uninstaller reads), the rest go with it.
Function UninstallerCarryPrevious
  ${If} $UninstallerPrevious == ""
    Return
  ${EndIf}
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  ClearErrors
  FileOpen $0 "$UninstallerPrevious" r
  ${IfNot} ${Errors}
    ; The line's bytes as read; from 4096 on, the text's.
    System::Alloc 8192
    Pop $UninstallerLineBytes
    StrCpy $5 0      ; 1 inside a long line
    ${Do}
      FileSeek $0 0 CUR $1
      ClearErrors
      FileRead $0 $2
      ${IfThen} ${Errors} ${|} ${Break} ${|}
      FileSeek $0 0 CUR $3
      StrCpy $4 $5
      StrLen $5 $2
      ${If} $5 >= ${UNINSTALLER_READ_MAX}
        StrCpy $5 1
      ${Else}
        StrCpy $5 0
      ${EndIf}
      ${IfThen} $4 = 1 ${|} ${Continue} ${|}
      Push $2
      Call UninstallerTrimLine
      Pop $2
      ${IfThen} $2 == "" ${|} ${Continue} ${|}
      Push "logged"
      Push $2
      Call UninstallerInSet
      Pop $4
      ${IfThen} $4 = 1 ${|} ${Continue} ${|}
      Push $0
      Push $1
      Push $3
      Push $2
      Call UninstallerCarryLine
    ${Loop}
    System::Free $UninstallerLineBytes
    FileClose $0
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The size in KiB of the files the log names, Uninstall.exe and the log, for
; the installed-programs list.
Function UninstallerEstimatedSize
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  System::Alloc 36
  Pop $4
  StrCpy $3 0
  ClearErrors
  FileOpen $0 "$INSTDIR\INSTALL.LOG" r
  ${IfNot} ${Errors}
    StrCpy $1 "$INSTDIR\Uninstall.exe"
    ${Do}
      ; WIN32_FILE_ATTRIBUTE_DATA: nFileSizeHigh and nFileSizeLow after the times.
      System::Call "kernel32::GetFileAttributesExW(w r1, i 0, p r4) i .r2"
      ${If} $2 <> 0
        System::Call "*$4(i, l, l, l, i .r1, i .r2)"
        IntOp $1 $1 << 22
        IntOp $3 $3 + $1
        IntOp $1 $2 & 1023
        IntOp $2 $2 >>> 10
        IntOp $3 $3 + $2
        ${IfThen} $1 <> 0 ${|} IntOp $3 $3 + 1 ${|}
      ${EndIf}
      ClearErrors
      FileRead $0 $1
      ${IfThen} ${Errors} ${|} ${Break} ${|}
      Push $1
      Call UninstallerTrimLine
      Pop $1
    ${Loop}
    FileClose $0
    FileOpen $0 "$INSTDIR\INSTALL.LOG" r
    FileSeek $0 0 END $1
    FileClose $0
    IntOp $1 $1 + 1023
    IntOp $1 $1 >>> 10
    IntOp $3 $3 + $1
  ${EndIf}
  System::Free $4
  StrCpy $0 $3
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

Function UninstallerEnd
  Push $0
  ${If} $UninstallerState != "logging"
    Push "No file was logged: the uninstaller needs the main file first"
    Call UninstallerFail
  ${EndIf}
  Call UninstallerCarryPrevious
  FileClose $UninstallerLog
  StrCpy $UninstallerLog ""
  StrCpy $UninstallerTarget "$INSTDIR\Uninstall.exe"
  ${IfNot} ${FileExists} $UninstallerTarget
    StrCpy $UninstallerPlacedExe 1
  ${EndIf}
  Call UninstallerPlaceExe
  Call UninstallerOwnWritten
  Call UninstallerDeleteSets
  Call UninstallerWriteKeys
  StrCpy $UninstallerState "done"
  Pop $0
  Return
  ; Never reached: the functions that only some installers call are
  ; referenced here, so that makensis warns of none of them unused.
  Call UninstallerRemovePrevious
  Call UninstallerRollback
  Call UninstallerLogPath
FunctionEnd

; The uninstall entry as the installed-programs list and package managers
; read it, and the settings key when the program has one. Every value goes
; with the key when the uninstaller deletes it; the entry has no subkeys.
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
  WriteRegStr HKLM $3 "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM $3 "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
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
  Call UninstallerEstimatedSize
  Pop $0
  WriteRegDWORD HKLM $3 "EstimatedSize" $0
  ; SYSTEMTIME: wYear, wMonth, wDayOfWeek, wDay.
  System::Call "*(&i2, &i2, &i2, &i2, &i2, &i2, &i2, &i2) p .r2"
  System::Call "kernel32::GetLocalTime(p r2)"
  System::Call "*$2(&i2 .r0, &i2 .r1, &i2, &i2 .r4)"
  System::Free $2
  StrCpy $2 $4
  IntFmt $1 "%02u" $1
  IntFmt $2 "%02u" $2
  WriteRegStr HKLM $3 "InstallDate" "$0$1$2"
  !ifdef UNINSTALLER_SETTINGS_KEY
    ; HKEY_CURRENT_USER, KEY_WRITE | KEY_WOW64_32KEY: created empty, for the
    ; program to keep its settings in.
    StrCpy $0 "${UNINSTALLER_SETTINGS_KEY}\$UninstallerKey"
    System::Call "advapi32::RegCreateKeyExW(p 0x80000001, w r0, i 0, p 0, i 0, i 0x20206, p 0, *p .r1, p 0) i .r2"
    ${If} $2 = 0
      System::Call "advapi32::RegCloseKey(p r1)"
    ${EndIf}
  !endif
  SetRegView lastused
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; ---------------------------------------------------------------------------
; The earlier version

; The configuration flags of the uninstaller on the stack: -1 when it has no
; configuration (it was released before there was one), else its flags.
Function UninstallerConfigFlags
  Exch $0
  Push $1
  Push $2
  Push $3
  ; LOAD_LIBRARY_AS_DATAFILE: its resources only, no code runs.
  System::Call "kernel32::LoadLibraryExW(w r0, p 0, i 2) p .r1"
  StrCpy $0 -1
  ${If} $1 P<> 0
    ; ID 1 of RT_RCDATA (10)
    System::Call "kernel32::FindResourceW(p r1, p 1, p 10) p .r2"
    ${If} $2 P<> 0
      System::Call "kernel32::SizeofResource(p r1, p r2) i .r3"
      System::Call "kernel32::LoadResource(p r1, p r2) p .r2"
      System::Call "kernel32::LockResource(p r2) p .r2"
      ${If} $2 P<> 0
      ${AndIf} $3 >= 12
        System::Call "*$2(i .r3, &i2, &i2 .r2)"
        ${If} $3 = ${UNINSTALLER_CONFIG_MAGIC}
          StrCpy $0 $2
        ${EndIf}
      ${EndIf}
    ${EndIf}
    System::Call "kernel32::FreeLibrary(p r1)"
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; A string of a version resource: the block that GetFileVersionInfoW read
; (below) and the query on top ("\StringFileInfo\040C04E4\InternalName");
; "" when it has none.
Function UninstallerVersionString
  Exch $0      ; the query
  Exch
  Exch $1      ; the block
  Push $2
  System::Call "version::VerQueryValueW(p r1, w r0, *p .r1, *i .r2) i .r2"
  ${If} $2 <> 0
  ${AndIf} $1 P<> 0
    System::Call "kernel32::lstrcpynW(w .r0, p r1, i ${NSIS_MAX_STRLEN}) p"
  ${Else}
    StrCpy $0 ""
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; 1 when the version resource of the exe below the top of the stack is our
; uninstaller's, else 0. On top: 1 when the exe has our configuration; its
; internal and original file names must then be ours, which configure
; never changes. Without a configuration the string table must be the
; released one whole: no single field tells our exe from another vendor's
; Uninstall.exe, whose names may well be the same.
Function UninstallerVersionIsOurs
  Exch $0      ; 1 when configured
  Exch
  Exch $1      ; the exe
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  StrCpy $5 0
  System::Call "version::GetFileVersionInfoSizeW(w r1, *i .r2) i .r2"
  ${If} $2 > 0
  ${AndIf} $2 <= 65536
    System::Alloc $2
    Pop $3
    System::Call "version::GetFileVersionInfoW(w r1, i 0, i r2, p r3) i .r2"
    ${If} $2 <> 0
      System::Call "version::VerQueryValueW(p r3, w '\VarFileInfo\Translation', *p .r1, *i .r4) i .r2"
    ${EndIf}
    ${If} $2 <> 0
    ${AndIf} $4 >= 4
      System::Call "*$1(&i2 .r1, &i2 .r2)"
      IntFmt $1 "%04X" $1
      IntFmt $2 "%04X" $2
      StrCpy $6 "$1$2"
      StrCpy $4 "\StringFileInfo\$6\"
      StrCpy $5 1
      ${If} $0 <> 1
      ${AndIf} $6 != "${UNINSTALLER_RELEASED_TABLE}"
        StrCpy $5 0
      ${EndIf}
      Push $3
      Push "$4InternalName"
      Call UninstallerVersionString
      Pop $6
      ${IfThen} $6 S!= "${UNINSTALLER_INTERNAL_NAME}" ${|} StrCpy $5 0 ${|}
      Push $3
      Push "$4OriginalFilename"
      Call UninstallerVersionString
      Pop $6
      ${IfThen} $6 S!= "${UNINSTALLER_ORIGINAL_FILENAME}" ${|} StrCpy $5 0 ${|}
      ${If} $0 <> 1
        IntFmt $2 "%c" 0xE9
        Push $3
        Push "$4FileDescription"
        Call UninstallerVersionString
        Pop $6
        ${IfThen} $6 S!= "D$2sinstallation du programme" ${|} StrCpy $5 0 ${|}
        Push $3
        Push "$4ProductName"
        Call UninstallerVersionString
        Pop $6
        ${IfThen} $6 S!= "D$2sinstallation" ${|} StrCpy $5 0 ${|}
      ${EndIf}
    ${EndIf}
    System::Free $3
  ${EndIf}
  StrCpy $0 $5
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; What the exe on the stack is: the flags of its configuration when it is
; our uninstaller, configured; -1 when it is ours from before the
; configuration; -2 when it is not ours or cannot be read. Only its
; resources are read, as data: none of its code runs.
Function UninstallerOurFlags
  Exch $0
  Push $1
  Push $2
  Push $0
  Call UninstallerConfigFlags
  Pop $1
  Push $0
  ${If} $1 = -1
    Push 0
  ${Else}
    Push 1
  ${EndIf}
  Call UninstallerVersionIsOurs
  Pop $2
  ${If} $2 = 1
    StrCpy $0 $1
  ${Else}
    StrCpy $0 -2
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Runs the command line on the stack in a job object and waits until every
; process of the job has ended: the uninstaller and the removal script it
; starts, which the job holds too. Returns the first process's exit code,
; "" when it could not start.
Function UninstallerRunToTheEnd
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  Push $9
  StrCpy $9 $0
  System::Call "kernel32::CreateJobObjectW(p 0, p 0) p .r5"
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
  StrCpy $0 ""
  ${If} $4 <> 0
    System::Call "*$2(p .r3, p .r4, i, i)"
    System::Call "kernel32::AssignProcessToJobObject(p r5, p r3) i .r6"
    System::Call "kernel32::ResumeThread(p r4)"
    System::Call "kernel32::CloseHandle(p r4)"
    ; JOBOBJECT_BASIC_ACCOUNTING_INFORMATION: ActiveProcesses after four
    ; times and two counts.
    System::Alloc 48
    Pop $4
    IntOp $7 ${UNINSTALLER_PREVIOUS_TIMEOUT} * 10
    ${Do}
      ${If} $6 <> 0
        System::Call "kernel32::QueryInformationJobObject(p r5, i 1, p r4, i 48, p 0) i .r8"
        System::Call "*$4(l, l, l, l, i, i, i .r8)"
      ${Else}
        ; Not in the job: the uninstaller itself is all there is to wait for.
        System::Call "kernel32::WaitForSingleObject(p r3, i 0) i .r8"
        ${IfThen} $8 = 0 ${|} StrCpy $8 0 ${|}
        ${IfThen} $8 = 0x102 ${|} StrCpy $8 1 ${|}
      ${EndIf}
      ${IfThen} $8 = 0 ${|} ${Break} ${|}
      IntOp $7 $7 - 1
      ${If} $7 < 0
        ${If} $6 <> 0
          System::Call "kernel32::TerminateJobObject(p r5, i 1)"
        ${Else}
          System::Call "kernel32::TerminateProcess(p r3, i 1)"
        ${EndIf}
        System::Free $4
        Push "The uninstaller of the earlier version did not end within ${UNINSTALLER_PREVIOUS_TIMEOUT} seconds: $9$\r$\n$\r$\nUninstall the earlier version from the list of installed programs, then install again."
        Call UninstallerFail
      ${EndIf}
      Sleep 100
    ${Loop}
    System::Free $4
    System::Call "kernel32::GetExitCodeProcess(p r3, *i .r0)"
    System::Call "kernel32::CloseHandle(p r3)"
  ${EndIf}
  System::Free $2
  System::Call "kernel32::CloseHandle(p r5)"
  Pop $9
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Why the earlier version's uninstaller did not remove it, from its exit
; code on the stack ("" when it could not start); "" when it did: 0, or 145
; (removed, the user's own files left).
Function UninstallerPreviousFailure
  Exch $0
  ${If} $0 == ""
    StrCpy $0 "could not be started"
  ${ElseIf} $0 = ${UNINSTALLER_EXIT_REMOVED}
  ${OrIf} $0 = ${UNINSTALLER_EXIT_LEFTOVERS}
    StrCpy $0 ""
  ${ElseIf} $0 = 1602
    StrCpy $0 "ended with exit code 1602: the uninstall was cancelled"
  ${ElseIf} $0 = 1603
    StrCpy $0 "ended with exit code 1603: its install log is damaged, or it could not run"
  ${ElseIf} $0 = 1730
    StrCpy $0 "ended with exit code 1730: it may not change the uninstall entry, which takes an administrator"
  ${Else}
    StrCpy $0 "ended with exit code $0, which no finished uninstall gives"
  ${EndIf}
  Exch $0
FunctionEnd

; Why the uninstaller on the stack, which an uninstall entry with the
; InstallLocation below names ("" for none), is not this program's earlier
; one; "" when it is: ours (UninstallerOurFlags), in that folder, with its
; INSTALL.LOG beside it.
Function UninstallerNotPrevious
  Exch $0      ; the exe
  Exch
  Exch $1      ; InstallLocation
  Push $2
  Push $3
  Push $0
  Call UninstallerParent
  Pop $2
  Push $0
  Call UninstallerOurFlags
  Pop $3
  ${If} $3 = -2
    StrCpy $0 "it is not this uninstaller"
  ${Else}
    StrCpy $0 ""
    ${If} $1 != ""
      Push $2
      Push $1
      Call UninstallerSameName
      Pop $3
      ${IfThen} $3 = 0 ${|} StrCpy $0 "it does not lie in the folder the entry names, $1" ${|}
    ${EndIf}
    ${If} $0 == ""
    ${AndIfNot} ${FileExists} "$2\INSTALL.LOG"
      StrCpy $0 "no install log (INSTALL.LOG) lies beside it"
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The earlier version's uninstaller, from its uninstall entry, run silently
; to its end, when it is this program's (UninstallerNotPrevious): anything
; else that the entry names (another vendor's exe, an NSIS uninstaller) is
; neither run nor replaced, and the install stops before it writes
; anything, the entry as it was. One of ours that would show a box in /S
; or leave emptied folders, as those from before the configuration do, is
; first replaced by this installer's Uninstall.exe, which reads the same
; log. An uninstall that does not end with 0 or 145 stops the install too,
; before the new entry is written: the earlier one still names its folder.
; An entry whose uninstaller is gone has nothing left to run.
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
  ReadRegStr $0 HKLM $3 "UninstallString"
  ReadRegStr $1 HKLM $3 "InstallLocation"
  SetRegView lastused
  Push $0
  Call UninstallerEntryExe
  Pop $2
  ${If} $2 != ""
  ${AndIfNot} ${FileExists} $2
    DetailPrint "The uninstall entry HKLM\$3 names $2, which is gone: there is no earlier uninstaller to run"
  ${ElseIf} $2 != ""
    Push $1
    Push $2
    Call UninstallerNotPrevious
    Pop $0
    ${If} $0 != ""
      Push "The uninstall entry HKLM\$3 names $2, which is not the uninstaller of an earlier version of this program: $0. It has been neither run nor replaced, and the entry stays as it is.$\r$\n$\r$\nUninstall the program that entry belongs to from the list of installed programs, then install again."
      Call UninstallerFail
    ${EndIf}
    Push $2
    Call UninstallerOurFlags
    Pop $4
    IntOp $1 ${UNINSTALLER_CONFIG_QUIET_SILENT} | ${UNINSTALLER_CONFIG_REMOVES_FOLDERS}
    IntOp $0 $4 & $1
    ${If} $4 = -1
    ${OrIf} $0 <> $1
      DetailPrint "Replacing the earlier version's $2 by this one's, which removes it without a box"
      StrCpy $UninstallerTarget $2
      Call UninstallerPlaceExe
    ${EndIf}
    DetailPrint "Removing the earlier version: $\"$2$\" /S"
    Push '"$2" /S'
    Call UninstallerRunToTheEnd
    Pop $0
    DetailPrint "The earlier version's uninstaller ended with exit code $0"
    Push $0
    Call UninstallerPreviousFailure
    Pop $1
    ${If} $1 != ""
      Push "The uninstaller of the earlier version, $2, $1. The earlier version stays installed, and its uninstall entry still names it.$\r$\n$\r$\nUninstall the earlier version from the list of installed programs, then install again."
      Call UninstallerFail
    ${EndIf}
    ${If} $4 = -1
      ; An uninstaller from before the configuration removed this key.
      DeleteRegKey /ifnosubkeys HKCU "${UNINSTALLER_FIRST_SETTINGS_PARENT}\${UNINSTALLER_KEY_NAME}"
    ${EndIf}
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
  !endif
FunctionEnd

!endif ; UNINSTALLER_NSH
