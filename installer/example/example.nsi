; An example installer for a program with Uninstall.exe, through
; installer/nsis/uninstaller.nsh: eight files in subfolders two deep,
; accented names, a folder with blanks in its name, a Start-menu and a
; desktop shortcut, version and publisher in the installed-programs list.
; In the sources, after scripts/build.sh:
;   makensis installer/example/example.nsi
; writes build/DemoSetup.exe; in a release folder, makensis example/example.nsi
; writes example/DemoSetup.exe (makensis -DOUTFILE=PATH for another place).
; Install silently with DemoSetup.exe /S /D=C:\Program Files\Démo Quevarin
;
; makensis works in the folder of this script: paths are relative to it. The
; include finds Uninstall.exe, install-log and its plugin UninstallerRules.dll
; in a release folder and in the sources' build folder.
Unicode true

; Every define the include reads comes before it.
!define UNINSTALLER_KEY_NAME "Demo"
!define UNINSTALLER_DISPLAY_NAME "Démo"
!define UNINSTALLER_PUBLISHER "Quevarin"
!define /ifndef UNINSTALLER_VERSION "1.0"
!define UNINSTALLER_URL_INFO_ABOUT "https://quevarin.example/demo"
; The program keeps its settings in HKEY_CURRENT_USER\Software\Quevarin\Demo.
!define UNINSTALLER_SETTINGS_KEY "Software\Quevarin"
; The uninstaller's boxes in the user's language, English where there is none.
!define UNINSTALLER_LANGUAGES "en,fr,de"
!include "../nsis/uninstaller.nsh"

!ifndef OUTFILE
  !if /FileExists "../Uninstall.exe"
    !define OUTFILE "DemoSetup.exe"
  !else
    !define OUTFILE "../../build/DemoSetup.exe"
  !endif
!endif

Name "${UNINSTALLER_DISPLAY_NAME} ${UNINSTALLER_VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Démo Quevarin"
RequestExecutionLevel admin
ShowInstDetails show

Page directory
Page instfiles

Section "Demo"
  ; An earlier version, wherever it was installed, goes once this one is in
  ; place (at ${UninstallerEnd}); its settings stay.
  ${UninstallerRemovePrevious}
  ${UninstallerBegin}
  SetOutPath "$INSTDIR"
  ${UninstallerFile} "payload\Demo.cmd"
  ${UninstallerFile} "payload\Demo.ini"
  ${UninstallerFile} "payload\readme.txt"
  ${UninstallerFile} "payload\Notes de version.txt"
  SetOutPath "$INSTDIR\aide"
  ${UninstallerFile} "payload\aide\À propos.txt"
  SetOutPath "$INSTDIR\données"
  ${UninstallerFile} "payload\données\carte du monde.txt"
  SetOutPath "$INSTDIR\données\niveaux"
  ${UninstallerFile} "payload\données\niveaux\niveau 1.dat"
  ${UninstallerFile} "payload\données\niveaux\niveau 2.dat"

  ; For every user, without a folder of their own in the Start menu. The
  ; shortcuts start the program in $OUTDIR.
  SetOutPath "$INSTDIR"
  SetShellVarContext all
  ${UninstallerShortcut} "$SMPROGRAMS\Démo.lnk" "$INSTDIR\Demo.cmd"
  ${UninstallerShortcut} "$DESKTOP\Démo.lnk" "$INSTDIR\Demo.cmd"
  ${UninstallerEnd}
SectionEnd
