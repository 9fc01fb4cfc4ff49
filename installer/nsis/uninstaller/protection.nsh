; The install folder's protection. An elevated uninstall trusts INSTALL.LOG
; and the exe beside it: in a folder that ordinary users may change, they
; would choose what an administrator's uninstall deletes. Outside Program
; Files (which is protected already) the install folder gets an access list
; of its own, when this install made it or finds it empty or holding this
; program: only administrators and SYSTEM may change it, users read and run.
; A folder there that holds anything else stops the install. Once the files
; are written, every path the new log names below the folder (the plugin
; lists them in order, uninstall/installer_logs.h), Uninstall.exe and the
; log get the Administrators group as owner.
;
; A per-user install (UNINSTALLER_PER_USER) keeps the access list its folder
; inherits from the user's profile, which only the user, SYSTEM and
; administrators may change: its uninstaller runs with the user's own rights,
; never elevated, so a log in it chooses nothing that the user could not
; delete themselves, and an access list for administrators alone would stop
; the user's own installer from updating the program without elevation.

; SE_FILE_OBJECT, and the SetNamedSecurityInfoW flags: OWNER_, and DACL_
; with PROTECTED_ (nothing inherited) or UNPROTECTED_ (what the parent
; passes on) _SECURITY_INFORMATION.
!define _UninstallerFileObject 1
!define _UninstallerOwner 0x00000001
!define _UninstallerProtectedDacl 0x80000004
!define _UninstallerInheritedDacl 0x20000004

Var UninstallerDescriptor  ; the security descriptor that UninstallerSecure gives, or 0
Var UninstallerOwnerSid    ; its owner
Var UninstallerAcl         ; its access list

!ifndef UNINSTALLER_KEEP_FOLDER_ACCESS
  !ifndef UNINSTALLER_PER_USER
    !define _UninstallerProtects
  !endif
!endif

; 1 when $INSTDIR lies in $PROGRAMFILES or $PROGRAMFILES64, else 0.
Function UninstallerInProgramFiles
  Push $0
  Push $1
  StrCpy $1 "$INSTDIR\"
  StrLen $0 "$PROGRAMFILES\"
  StrCpy $0 $1 $0
  ${If} $0 == "$PROGRAMFILES\"
    StrCpy $1 1
  ${Else}
    StrLen $0 "$PROGRAMFILES64\"
    StrCpy $0 $1 $0
    StrCpy $1 0
    ${IfThen} $0 == "$PROGRAMFILES64\" ${|} StrCpy $1 1 ${|}
  ${EndIf}
  Pop $0
  Exch $1
FunctionEnd

; Stops the install when $INSTDIR, outside Program Files, holds anything
; but this program's earlier install: its access list would stay as it is
; (any user may change a folder made under C:\), so a user could later
; rewrite INSTALL.LOG, and an administrator's uninstall would delete what
; that user named. UNINSTALLER_KEEP_FOLDER_ACCESS lets it be, and a per-user
; install has no administrator's uninstall to fear.
Function UninstallerCheckFolderHolds
  !ifdef _UninstallerProtects
  Push $0
  ${If} $UninstallerMadeFolder == ""
  ${AndIf} $UninstallerWasEmpty <> 1
  ${AndIf} $UninstallerPrevious == ""
    Call UninstallerInProgramFiles
    Pop $0
    ${If} $0 <> 1
      Push "$(UninstallerTextFolderNotEmpty)"
      Call UninstallerFail
    ${EndIf}
  ${EndIf}
  Pop $0
  !endif
FunctionEnd

; Stops the install when $INSTDIR or a folder above it (below the drive's
; root) is a link or a junction (a reparse point): whoever made it could
; later point it at another folder, with a log and an Uninstall.exe of
; their own, and the uninstall would trust what it finds there.
Function UninstallerCheckNoLink
  Push $0
  UninstallerRules::ReparseFolder "$INSTDIR"
  Pop $0
  ${If} $0 != ""
    Push "$(UninstallerTextFolderLink)"
    Call UninstallerFail
  ${EndIf}
  Pop $0
FunctionEnd

; Outside Program Files (which is protected already), $INSTDIR gets an
; access list of its own when this install made it or finds it empty or
; holding this program (UninstallerCheckFolderHolds stopped the install
; for anything else).
Function UninstallerProtectFolder
  !ifdef _UninstallerProtects
  Push $0
  Call UninstallerInProgramFiles
  Pop $0
  ${If} $0 <> 1
    Call UninstallerMayTakeOwnership
    ; Owner Administrators; protected: nothing inherited from the parent;
    ; inherited by every file and folder inside.
    Push "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
    Call UninstallerDescribe
    Push "$INSTDIR"
    Push ${_UninstallerProtectedDacl}
    Call UninstallerSecure
    Pop $0
    Push ""
    Call UninstallerDescribe
    ${If} $0 = 0
      StrCpy $UninstallerProtected 1
    ${Else}
      DetailPrint "Could not restrict the access list of $INSTDIR (error $0)"
    ${EndIf}
  ${EndIf}
  Pop $0
  !endif
FunctionEnd

!ifdef _UninstallerProtects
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
!endif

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
    System::Call "advapi32::SetNamedSecurityInfoW(w r1, i ${_UninstallerFileObject}, i ${_UninstallerOwner}, p $UninstallerOwnerSid, p 0, p 0, p 0) i .r2"
    ${If} $2 = 0
      System::Call "advapi32::SetNamedSecurityInfoW(w r1, i ${_UninstallerFileObject}, i r0, p 0, p 0, p $UninstallerAcl, p 0) i .r2"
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
    ; FILE_ATTRIBUTE_REPARSE_POINT
    IntOp $1 $1 & 0x400
    ${If} $1 <> 0
      StrCpy $0 "$(UninstallerTextWrittenLink)"
    ${Else}
      Push $0
      Push ${_UninstallerInheritedDacl}
      Call UninstallerSecure
      Pop $1
      ${If} $1 <> 0
        StrCpy $0 "$(UninstallerTextWrittenOwner)"
      ${Else}
        StrCpy $0 ""
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; After the install wrote its files into a protected $INSTDIR: every path
; the new log names below it and the folders on their way (outermost
; first, so that none is reached through a link), Uninstall.exe and the log.
Function UninstallerOwnWritten
  ${If} $UninstallerProtected <> 1
    Return
  ${EndIf}
  Push $0
  Push $1
  Push $2
  Push $3
  ; Owner Administrators; an empty list of its own: only what the folder
  ; passes on.
  Push "O:BAD:"
  Call UninstallerDescribe
  UninstallerRules::WrittenPaths "$INSTDIR\${UNINSTALLER_LOG_NAME}" "$INSTDIR"
  Pop $0       ; how many
  StrCpy $3 ""      ; why the install stops
  ${For} $1 1 $0
    Pop $2
    ${If} $3 == ""
      Push $2
      Call UninstallerOwnWrittenPath
      Pop $3
    ${EndIf}
  ${Next}
  ${If} $3 == ""
    Push "$INSTDIR\${UNINSTALLER_EXE_NAME}"
    Call UninstallerOwnWrittenPath
    Pop $3
  ${EndIf}
  ${If} $3 == ""
    Push "$INSTDIR\${UNINSTALLER_LOG_NAME}"
    Call UninstallerOwnWrittenPath
    Pop $3
  ${EndIf}
  Push ""
  Call UninstallerDescribe
  ${If} $3 != ""
    Push $3
    Call UninstallerFail
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
