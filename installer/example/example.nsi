; An example installer that installs Demo with Uninstall.exe through
; installer/nsis/uninstaller.nsh. After scripts/build.sh:
;   makensis installer/example/example.nsi
; writes build/DemoSetup.exe (makensis -DOUTFILE=PATH for another place).
; Install silently with DemoSetup.exe /S /D=C:\Program Files\Demo

; makensis works in the folder of this script: paths are relative to it.
Unicode true
!ifndef UNINSTALLER_EXE
  !define UNINSTALLER_EXE "../../build/windows-i686/Uninstall.exe"
!endif
!include "../nsis/uninstaller.nsh"

!define UNINSTALLER_PUBLISHER "Quevarin"
!define UNINSTALLER_VERSION_MAJOR 1
!define UNINSTALLER_VERSION_MINOR 0

!ifndef OUTFILE
  !define OUTFILE "../../build/DemoSetup.exe"
!endif

Name "Demo"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Demo"
RequestExecutionLevel admin
ShowInstDetails show

Page directory
Page instfiles

Section "Demo"
  SetOutPath "$INSTDIR"
  ${UninstallerBegin}
  ${UninstallerFile} "payload\Demo.cmd"
  ${UninstallerFile} "payload\Demo.ini"
  ${UninstallerFile} "payload\readme.txt"
  ${UninstallerEnd}
SectionEnd
