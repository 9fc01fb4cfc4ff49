; The example installer (example.nsi) installed for the current user alone,
; through UNINSTALLER_PER_USER: no elevation is asked for, the program goes
; into the user's %LOCALAPPDATA%\Programs\Démo, its shortcut into the user's
; Start menu, and its uninstall entry under HKEY_CURRENT_USER, with
; UninstallString and QuietUninstallString as package managers read them.
; In the sources, after scripts/build.sh:
;   makensis installer/example/per_user.nsi
; writes build/DemoUserSetup.exe (makensis -DOUTFILE=PATH for another place).
; Install silently with DemoUserSetup.exe /S; uninstall silently with the
; entry's QuietUninstallString.
Unicode true

!define UNINSTALLER_PER_USER
!define UNINSTALLER_KEY_NAME "Demo"
!define UNINSTALLER_DISPLAY_NAME "Démo"
!define UNINSTALLER_PUBLISHER "Quevarin"
!define /ifndef UNINSTALLER_VERSION "1.0"
; The program keeps its settings in HKEY_CURRENT_USER\Software\Quevarin\Demo.
!define UNINSTALLER_SETTINGS_KEY "Software\Quevarin"
!define UNINSTALLER_LANGUAGES "en,fr,de"
!include "../nsis/uninstaller.nsh"

!ifndef OUTFILE
  !if /FileExists "../Uninstall.exe"
    !define OUTFILE "DemoUserSetup.exe"
  !else
    !define OUTFILE "../../build/DemoUserSetup.exe"
  !endif
!endif

Name "${UNINSTALLER_DISPLAY_NAME} ${UNINSTALLER_VERSION}"
OutFile "${OUTFILE}"
ShowInstDetails show

Page directory
Page instfiles

Section "Demo"
  ${UninstallerRemovePrevious}
  ${UninstallerBegin}
  SetOutPath "$INSTDIR"
  ${UninstallerFile} "payload\Demo.cmd"
  ${UninstallerFile} "payload\Demo.ini"
  ${UninstallerFile} "payload\readme.txt"
  SetOutPath "$INSTDIR\données\niveaux"
  ${UninstallerFile} "payload\données\niveaux\niveau 1.dat"
  SetOutPath "$INSTDIR"
  ${UninstallerShortcut} "$SMPROGRAMS\Démo.lnk" "$INSTDIR\Demo.cmd"
  ${UninstallerEnd}
SectionEnd
