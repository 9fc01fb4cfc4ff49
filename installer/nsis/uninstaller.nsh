; Installs a program together with Uninstall.exe: every file is installed and
; logged in INSTALL.LOG as the uninstaller reads it, and the uninstall entry
; that the installed-programs list shows is written, in the 32-bit registry
; view (for the current user alone with UNINSTALLER_PER_USER).
;
;   !define UNINSTALLER_KEY_NAME "Demo"          ; every UNINSTALLER_ define
;   !define UNINSTALLER_VERSION "1.1"            ; comes before the include
;   !include "path\to\nsis\uninstaller.nsh"
;   Section
;     ${UninstallerRemovePrevious}               ; optional: the earlier version goes at the end
;     ${UninstallerBegin}                        ; checks $INSTDIR; writes nothing yet
;     SetOutPath "$INSTDIR"
;     ${UninstallerFile} "payload\Demo.exe"      ; the first file is the main file
;     ${UninstallerFile} "payload\readme.txt"    ; one file each, into $OUTDIR
;     ${UninstallerShortcut} "$SMPROGRAMS\Demo.lnk" "$INSTDIR\Demo.exe"
;     ${UninstallerEnd}                          ; Uninstall.exe and the uninstall entry
;   SectionEnd
;
; This file is what an author calls: the checks of the defines and the
; macros. The work is done by the files of uninstaller/, one job each:
;   configure.nsh   at compile time: the configured Uninstall.exe, the
;                   defines install-log writes from the uninstaller's C++
;                   headers, the plugin
;   log.nsh         INSTALL.LOG, from ${UninstallerBegin} to ${UninstallerEnd}
;   rollback.nsh    a stopped install, and what it had put in place
;   inuse.nsh       files in use: none is overwritten or removed while a
;                   program holds it
;   earlier.nsh     an earlier install in $INSTDIR: whose it is, its lines
;   previous.nsh    ${UninstallerRemovePrevious}: the earlier version removed
;                   once the new one is in place
;   keys.nsh        the uninstall entry, the settings key, the names they use
;   protection.nsh  the install folder's access list and owners
;   texts.nsh       the include's messages, in the installer's language
; The rules the uninstaller reads the log by (the program name, full paths,
; the line limit, exact ANSI forms, the plain paths below the install
; folder, reading a log, telling our Uninstall.exe) are the uninstaller's own
; C++ code, in the plugin UninstallerRules.dll that the install runs; this
; include never writes one of them a second time. README.md lists the
; defines.

!ifndef UNINSTALLER_NSH
!define UNINSTALLER_NSH

; The plugin takes UTF-16 strings and is a 32-bit DLL: only makensis can
; tell, at compile time, that the script makes another kind of installer.
!ifndef NSIS_UNICODE
  !error "uninstaller.nsh makes Unicode installers: put Unicode true before the include"
!endif
!if ${NSIS_PTR_SIZE} > 4
  !error "uninstaller.nsh makes 32-bit installers (x86-unicode): its plugin is a 32-bit DLL"
!endif

!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "${__FILEDIR__}/uninstaller/configure.nsh"

; Where the uninstall entry is: for every user under HKLM, or with
; UNINSTALLER_PER_USER the current user's own under HKCU. A per-user
; installer runs with the user's rights (no elevation is asked for: an
; elevation by another account would install into that account's profile)
; and installs into the user's own programs folder by default, the folder
; that Windows gives per-user programs (%LOCALAPPDATA%\Programs); a later
; InstallDir of the script chooses another.
!ifdef UNINSTALLER_PER_USER
  !define UNINSTALLER_ENTRY_ROOT HKCU
  RequestExecutionLevel user
  !ifdef UNINSTALLER_DISPLAY_NAME
    InstallDir "$LOCALAPPDATA\Programs\${UNINSTALLER_DISPLAY_NAME}"
  !else ifdef UNINSTALLER_KEY_NAME
    InstallDir "$LOCALAPPDATA\Programs\${UNINSTALLER_KEY_NAME}"
  !endif
!else
  !define UNINSTALLER_ENTRY_ROOT HKLM
!endif

; The defines read here must come before the include; one that comes later
; would be missing from Uninstall.exe's configuration or the installer. Those
; the include defines itself when they are missing (UNINSTALLER_LANGUAGES,
; say) makensis refuses to define again anyway. Only makensis sees a define
; come late: this check stays here.
!macro _UninstallerDefines DO
  !insertmacro ${DO} UNINSTALLER_EXE
  !insertmacro ${DO} UNINSTALLER_INSTALL_LOG
  !insertmacro ${DO} UNINSTALLER_PLUGIN_DIR
  !insertmacro ${DO} UNINSTALLER_LANGUAGES
  !insertmacro ${DO} UNINSTALLER_PREVIOUS_TIMEOUT
  !insertmacro ${DO} UNINSTALLER_KEY_NAME
  !insertmacro ${DO} UNINSTALLER_SETTINGS_KEY
  !insertmacro ${DO} UNINSTALLER_SETTINGS_VALUES
  !insertmacro ${DO} UNINSTALLER_SETTINGS_KEY_PATH
  !insertmacro ${DO} UNINSTALLER_SETTINGS_TREE
  !insertmacro ${DO} UNINSTALLER_EXIT_CODE_LEFTOVERS
  !insertmacro ${DO} UNINSTALLER_PRODUCT_VERSION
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
  !insertmacro ${DO} UNINSTALLER_PER_USER
  !insertmacro ${DO} UNINSTALLER_KEEP_FOR_CHECK
  !define /redef _UninstallerDefinesDo ${DO}
  !insertmacro _UninstallerTexts _UninstallerTextDefine
!macroend
; Each UNINSTALLER_TEXT_<lang>_<NAME> (configure.nsh).
!macro _UninstallerTextDefine DEFINE TEXT
  !insertmacro ${_UninstallerDefinesDo} ${DEFINE}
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
; would install every match. Only the compile sees the text as written; a
; path made at run time is judged by the plugin (kPathHoldsWildcard).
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

; A file shared with other programs (a codec under $COMMONFILES), no
; wildcard: installed into $OUTDIR, anywhere, logged, and its count under
; SharedDLLs raised, so that the uninstall deletes it only with the last
; program that uses it.
!macro UninstallerSharedFile SOURCE
  !insertmacro _UninstallerNoWildcard UninstallerSharedFile `${SOURCE}`
  !ifdef UNINSTALLER_PER_USER
    !error "${UninstallerSharedFile} counts under HKEY_LOCAL_MACHINE, which a per-user install never changes: install the file with the program's own files"
  !endif
  Push "${SOURCE}"
  Call UninstallerCountShared
  File "${SOURCE}"
!macroend
!define UninstallerSharedFile "!insertmacro UninstallerSharedFile"

; A folder outside $INSTDIR (a Start-menu folder, a vendor's folder under
; $COMMONFILES) made with its missing parents; those it makes are logged,
; so that a configured uninstaller removes them once they are empty.
!macro UninstallerFolder PATH
  !insertmacro _UninstallerNoWildcard UninstallerFolder `${PATH}`
  Push "${PATH}"
  Call UninstallerMakeFolder
!macroend
!define UninstallerFolder "!insertmacro UninstallerFolder"

!macro UninstallerEnd
  !insertmacro _UninstallerCheckDefines
  Call UninstallerEnd
!macroend
!define UninstallerEnd "!insertmacro UninstallerEnd"

; Finds the uninstaller of an earlier version of this program (by its
; uninstall entry, UNINSTALLER_KEY_NAME); ${UninstallerEnd} removes that
; version once the new one is in place. Anything else the entry names stops
; the install before it writes anything.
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

; The root of the uninstall entry, as the plugin names it.
!define _UninstallerEntryRoot "${UNINSTALLER_ENTRY_ROOT}"

!include "${__FILEDIR__}/uninstaller/log.nsh"
!include "${__FILEDIR__}/uninstaller/shared.nsh"
!include "${__FILEDIR__}/uninstaller/rollback.nsh"
!include "${__FILEDIR__}/uninstaller/inuse.nsh"
!include "${__FILEDIR__}/uninstaller/earlier.nsh"
!include "${__FILEDIR__}/uninstaller/previous.nsh"
!include "${__FILEDIR__}/uninstaller/keys.nsh"
!include "${__FILEDIR__}/uninstaller/protection.nsh"
!include "${__FILEDIR__}/uninstaller/texts.nsh"

!endif ; UNINSTALLER_NSH
