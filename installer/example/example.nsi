; An example installer that installs Demo with Uninstall.exe through
; installer/nsis/uninstaller.nsh. In the sources, after scripts/build.sh:
;   makensis installer/example/example.nsi
; writes build/DemoSetup.exe; in a release folder, makensis example/example.nsi
; writes example/DemoSetup.exe (makensis -DOUTFILE=PATH for another place).
; Install silently with DemoSetup.exe /S /D=C:\Program Files\Demo

; makensis works in the folder of this script: paths are relative to it. A
; release has Uninstall.exe in the folder above; the sources build it.
Unicode true
!if /FileExists "../Uninstall.exe"
  !define RELEASE_LAYOUT
!endif
!ifndef UNINSTALLER_EXE
  !ifdef RELEASE_LAYOUT
    !define UNINSTALLER_EXE "../Uninstall.exe"
  !else
    !define UNINSTALLER_EXE "../../build/windows-i686/Uninstall.exe"
  !endif
!endif
!include "../nsis/uninstaller.nsh"

!define UNINSTALLER_PUBLISHER "Quevarin"
!define UNINSTALLER_VERSION_MAJOR 1
!define UNINSTALLER_VERSION_MINOR 0

!ifndef OUTFILE
  !ifdef RELEASE_LAYOUT
    !define OUTFILE "DemoSetup.exe"
  !else
    !define OUTFILE "../../build/DemoSetup.exe"
  !endif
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
