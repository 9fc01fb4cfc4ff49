; At compile time: the Uninstall.exe the installer carries, configured by
; install-log configure from the defines; the NSIS defines install-log
; writes from the uninstaller's C++ headers (the names, limits and exit
; codes the include shares with the exe); signing; the plugin
; UninstallerRules.dll. All of it runs in makensis, before any installer
; code.

; A release folder holds configurable/Uninstall.exe, install-log and
; UninstallerRules.dll beside nsis/ (install-log comes first: it tells the exe's name); the sources build them into build/. Paths in the command
; that !system runs take the separator of makensis's system.
!ifdef NSIS_WIN32_MAKENSIS
  !define _UninstallerHere "${__FILEDIR__}\.."
  !define _UninstallerTool "install-log.exe"
  !define _UninstallerToolBuilt "${_UninstallerHere}\..\..\build\windows-i686\tools\install-log.exe"
  !define _UninstallerUp "${_UninstallerHere}\.."
!else
  !define _UninstallerHere "${__FILEDIR__}/.."
  !define _UninstallerTool "install-log"
  !define _UninstallerToolBuilt "${_UninstallerHere}/../../build/tools/install-log"
  !define _UninstallerUp "${_UninstallerHere}/.."
!endif
!define _UninstallerBuilt "${_UninstallerHere}/../../build/windows-i686"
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
    !error "Define UNINSTALLER_INSTALL_LOG, the install-log that configures the uninstaller (a release has install-log and install-log.exe in the folder above nsis/)"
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

; The constants the include shares with the exe (UNINSTALLER_EXE_NAME,
; UNINSTALLER_LOG_NAME, UNINSTALLER_ENTRY_PARENT, UNINSTALLER_LINE_MAX, the
; exit codes, ...): written by install-log from its C++ headers.
!insertmacro _UninstallerArgument _UninstallerToolArgument "${UNINSTALLER_INSTALL_LOG}"
!tempfile _UninstallerConstantsFile
!insertmacro _UninstallerArgument _UninstallerConstantsOut "${_UninstallerConstantsFile}"
!insertmacro _UninstallerRun `${_UninstallerToolArgument} nsis-defines -o ${_UninstallerConstantsOut}`
!include "${_UninstallerConstantsFile}"
!delfile "${_UninstallerConstantsFile}"

; The configurable exe, which configure takes (the plain one it refuses).
!ifndef UNINSTALLER_EXE
  !if /FileExists "${_UninstallerUp}/configurable/${UNINSTALLER_EXE_NAME}"
    !define UNINSTALLER_EXE "${_UninstallerUp}/configurable/${UNINSTALLER_EXE_NAME}"
  !else if /FileExists "${_UninstallerBuilt}/configurable/${UNINSTALLER_EXE_NAME}"
    !define UNINSTALLER_EXE "${_UninstallerBuilt}/configurable/${UNINSTALLER_EXE_NAME}"
  !else
    !error "Define UNINSTALLER_EXE, the configurable ${UNINSTALLER_EXE_NAME} to install, before this include (a release has it in configurable/ in the folder above nsis/)"
  !endif
!endif
!ifndef UNINSTALLER_PLUGIN_DIR
  !if /FileExists "${_UninstallerUp}/UninstallerRules.dll"
    !define UNINSTALLER_PLUGIN_DIR "${_UninstallerUp}"
  !else if /FileExists "${_UninstallerBuilt}/UninstallerRules.dll"
    !define UNINSTALLER_PLUGIN_DIR "${_UninstallerBuilt}"
  !else
    !error "Define UNINSTALLER_PLUGIN_DIR, the folder of UninstallerRules.dll, before this include (a release has it in the folder above nsis/)"
  !endif
!endif
!addplugindir /x86-unicode "${UNINSTALLER_PLUGIN_DIR}"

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

; The languages of the uninstaller besides English (install-log configure
; --language), by NSIS's names: LANG_<NAME> is defined once the installer
; loaded it (texts.nsh).
!macro _UninstallerLanguages DO
  !insertmacro ${DO} FRENCH fr
  !insertmacro ${DO} GERMAN de
  !insertmacro ${DO} SPANISH es
  !insertmacro ${DO} ITALIAN it
  !insertmacro ${DO} DUTCH nl
  !insertmacro ${DO} PORTUGUESEBR pt-BR
  !insertmacro ${DO} PORTUGUESE pt-PT
  !insertmacro ${DO} POLISH pl
  !insertmacro ${DO} RUSSIAN ru
  !insertmacro ${DO} CZECH cs
  !insertmacro ${DO} SWEDISH sv
  !insertmacro ${DO} TURKISH tr
  !insertmacro ${DO} JAPANESE ja
  !insertmacro ${DO} KOREAN ko
  !insertmacro ${DO} SIMPCHINESE zh-CN
  !insertmacro ${DO} TRADCHINESE zh-TW
!macroend

; The exe's texts that an author words (configure --text LANG:NAME=TEXT), as
; ${DO} DEFINE LANG:NAME for each language and text: the define is
; UNINSTALLER_TEXT_<lang>_<NAME>, the language as --language takes it with
; _ for - (pt_BR), the text's name in capitals with _ for - (IN_USE_TITLE).
!macro _UninstallerTextsOf DO TAG
  !searchreplace _UninstallerTextLanguage "${TAG}" "-" "_"
  !insertmacro ${DO} UNINSTALLER_TEXT_${_UninstallerTextLanguage}_ERROR ${TAG}:error
  !insertmacro ${DO} UNINSTALLER_TEXT_${_UninstallerTextLanguage}_ERROR_TITLE ${TAG}:error-title
  !insertmacro ${DO} UNINSTALLER_TEXT_${_UninstallerTextLanguage}_CONFIRM ${TAG}:confirm
  !insertmacro ${DO} UNINSTALLER_TEXT_${_UninstallerTextLanguage}_CONFIRM_TITLE ${TAG}:confirm-title
  !insertmacro ${DO} UNINSTALLER_TEXT_${_UninstallerTextLanguage}_RIGHTS ${TAG}:rights
  !insertmacro ${DO} UNINSTALLER_TEXT_${_UninstallerTextLanguage}_RIGHTS_TITLE ${TAG}:rights-title
  !insertmacro ${DO} UNINSTALLER_TEXT_${_UninstallerTextLanguage}_LEFTOVER ${TAG}:leftover
  !insertmacro ${DO} UNINSTALLER_TEXT_${_UninstallerTextLanguage}_LEFTOVER_TITLE ${TAG}:leftover-title
  !insertmacro ${DO} UNINSTALLER_TEXT_${_UninstallerTextLanguage}_CLOSING ${TAG}:closing
  !insertmacro ${DO} UNINSTALLER_TEXT_${_UninstallerTextLanguage}_CLOSING_TITLE ${TAG}:closing-title
  !insertmacro ${DO} UNINSTALLER_TEXT_${_UninstallerTextLanguage}_IN_USE ${TAG}:in-use
  !insertmacro ${DO} UNINSTALLER_TEXT_${_UninstallerTextLanguage}_IN_USE_TITLE ${TAG}:in-use-title
  !undef _UninstallerTextLanguage
!macroend
!macro _UninstallerTextsOfLanguage NAME TAG
  !insertmacro _UninstallerTextsOf ${_UninstallerTextsDo} ${TAG}
!macroend
!macro _UninstallerTexts DO
  !define /redef _UninstallerTextsDo ${DO}
  !insertmacro _UninstallerTextsOf ${DO} en
  !insertmacro _UninstallerLanguages _UninstallerTextsOfLanguage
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
; to remove. The key is the parent and the key name, or its whole path.
!ifdef UNINSTALLER_SETTINGS_KEY & UNINSTALLER_SETTINGS_KEY_PATH
  !error "UNINSTALLER_SETTINGS_KEY and UNINSTALLER_SETTINGS_KEY_PATH both name the settings key: define one"
!endif
!ifdef UNINSTALLER_SETTINGS_KEY
  !insertmacro _UninstallerOption --settings-key "${UNINSTALLER_SETTINGS_KEY}"
!else ifdef UNINSTALLER_SETTINGS_KEY_PATH
  !insertmacro _UninstallerOption --settings-key-path "${UNINSTALLER_SETTINGS_KEY_PATH}"
!else
  !define /redef UNINSTALLER_CONFIGURE `${UNINSTALLER_CONFIGURE} --no-settings-key`
!endif
!ifdef UNINSTALLER_SETTINGS_KEY | UNINSTALLER_SETTINGS_KEY_PATH
  !ifdef UNINSTALLER_SETTINGS_VALUES
    !insertmacro _UninstallerOption --settings-values "${UNINSTALLER_SETTINGS_VALUES}"
  !endif
  !ifdef UNINSTALLER_SETTINGS_TREE
    !define /redef UNINSTALLER_CONFIGURE `${UNINSTALLER_CONFIGURE} --settings-tree`
  !endif
!endif
; Exit code 145 when only the user's own files keep the install folder.
!ifdef UNINSTALLER_EXIT_CODE_LEFTOVERS
  !define /redef UNINSTALLER_CONFIGURE `${UNINSTALLER_CONFIGURE} --exit-code-leftovers`
!endif
!ifdef UNINSTALLER_PRODUCT_VERSION
  !insertmacro _UninstallerOption --product-version "${UNINSTALLER_PRODUCT_VERSION}"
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
; A program installed for the current user alone: the exe's entry is the
; user's, and it asks for no elevation.
!ifdef UNINSTALLER_PER_USER
  !define /redef UNINSTALLER_CONFIGURE `${UNINSTALLER_CONFIGURE} --per-user`
!endif
; The exe's texts an author worded. A text is a define's value in a command
; line: no backtick (NSIS's quote above), and on Windows no double quote.
!macro _UninstallerTextOption DEFINE TEXT
  !ifdef ${DEFINE}
    !insertmacro _UninstallerOption --text `${TEXT}=${${DEFINE}}`
  !endif
!macroend
!insertmacro _UninstallerTexts _UninstallerTextOption
!ifdef UNINSTALLER_CONFIGURE_OPTIONS
  !define /redef UNINSTALLER_CONFIGURE `${UNINSTALLER_CONFIGURE} ${UNINSTALLER_CONFIGURE_OPTIONS}`
!endif

!tempfile UNINSTALLER_CONFIGURED
!delfile "${UNINSTALLER_CONFIGURED}"
!insertmacro _UninstallerArgument _UninstallerIn "${UNINSTALLER_EXE}"
!insertmacro _UninstallerArgument _UninstallerOut "${UNINSTALLER_CONFIGURED}"
!insertmacro _UninstallerRun `${_UninstallerToolArgument} configure ${_UninstallerIn} -o ${_UninstallerOut} ${UNINSTALLER_CONFIGURE}`
!if ! /FileExists "${UNINSTALLER_CONFIGURED}"
  !error "install-log configure wrote no ${UNINSTALLER_CONFIGURED}"
!endif
!define UNINSTALLER_SHIPPED "${UNINSTALLER_CONFIGURED}"

; The names the configured exe converts to the ANSI code page (the macro
; _UninstallerConvertedNames, which ${UninstallerBegin} checks on the
; machine): written by install-log from the configuration it just wrote, so
; that names given through UNINSTALLER_CONFIGURE_OPTIONS count too.
!tempfile _UninstallerNamesFile
!insertmacro _UninstallerArgument _UninstallerNamesOut "${_UninstallerNamesFile}"
!insertmacro _UninstallerRun `${_UninstallerToolArgument} nsis-defines --names ${_UninstallerOut} -o ${_UninstallerNamesOut}`
!include "${_UninstallerNamesFile}"
!delfile "${_UninstallerNamesFile}"

; Signing: UNINSTALLER_SIGN is a command that signs the exe %1 into %2, e.g.
;   "${UNINSTALLER_SIGN_SH}" --pkcs12 me.p12 --password-file pw %1 %2
; (the paths are put in quotes). It runs on the configured exe, whose
; resources the configuration changed. UNINSTALLER_SIGN_SH is the release's
; sign.sh beside nsis/ (the sources' scripts/sign.sh), so that no command
; is looked for on PATH; a define in UNINSTALLER_SIGN is read when it is
; used, here.
!if /FileExists "${_UninstallerUp}/sign.sh"
  !define UNINSTALLER_SIGN_SH "${_UninstallerUp}/sign.sh"
!else
  !define UNINSTALLER_SIGN_SH "${_UninstallerHere}/../../scripts/sign.sh"
!endif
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

; UNINSTALLER_KEEP_FOR_CHECK FOLDER: the exe the installer carries (the
; configured one, signed when it is) is kept as FOLDER/Uninstall.exe, for
; install-log check --uninstaller and make --uninstaller before shipping.
!ifdef UNINSTALLER_KEEP_FOR_CHECK
  !insertmacro _UninstallerArgument _UninstallerShippedArgument "${UNINSTALLER_SHIPPED}"
  !ifdef NSIS_WIN32_MAKENSIS
    !insertmacro _UninstallerArgument _UninstallerKeptFolder "${UNINSTALLER_KEEP_FOR_CHECK}"
    !insertmacro _UninstallerArgument _UninstallerKept "${UNINSTALLER_KEEP_FOR_CHECK}\${UNINSTALLER_EXE_NAME}"
    !insertmacro _UninstallerRun `(if not exist ${_UninstallerKeptFolder} mkdir ${_UninstallerKeptFolder}) && copy /b /y ${_UninstallerShippedArgument} ${_UninstallerKept} >nul`
  !else
    !insertmacro _UninstallerArgument _UninstallerKeptFolder "${UNINSTALLER_KEEP_FOR_CHECK}"
    !insertmacro _UninstallerArgument _UninstallerKept "${UNINSTALLER_KEEP_FOR_CHECK}/${UNINSTALLER_EXE_NAME}"
    !insertmacro _UninstallerRun `mkdir -p ${_UninstallerKeptFolder} && cp ${_UninstallerShippedArgument} ${_UninstallerKept}`
  !endif
  !echo "uninstaller.nsh: ${UNINSTALLER_EXE_NAME} kept for install-log check in ${UNINSTALLER_KEEP_FOR_CHECK}"
!endif

; The exe goes into the installer here, once: UninstallerPlaceExe writes it
; to $UninstallerTarget ($INSTDIR, or where an earlier version's is).
Var UninstallerTarget
Function UninstallerPlaceExe
  File "/oname=$UninstallerTarget" "${UNINSTALLER_SHIPPED}"
FunctionEnd
!delfile "${UNINSTALLER_CONFIGURED}"
!ifdef UNINSTALLER_SIGNED
  !delfile "${UNINSTALLER_SIGNED}"
!endif
