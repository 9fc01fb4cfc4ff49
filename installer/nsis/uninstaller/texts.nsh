; The include's own messages, in the languages of the uninstaller's boxes:
; a LangString for each language that the installer has loaded when the
; include is read (LoadLanguageFile, MUI_LANGUAGE), so that the installer's
; language picks the text. A language the include has no texts for, or one
; loaded after the include, gets the default language's (NSIS warns of
; each at compile time). Texts may name the include's variables and
; registers: NSIS puts their values in when the message is shown.
; Every message a box shows is here, a macro in the wrong place too (the
; install may reach it on a user's machine alone, through a choice made on
; a page); only what makensis says at compile time (!error, !warning) stays
; English.

; Each loaded language's texts, from texts-TAG.nsh when there is one.
!macro _UninstallerLanguageTexts NAME TAG
  !ifdef LANG_${NAME}
    !define /ifndef _UninstallerOtherLanguage
    !define /redef _UninstallerLanguage ${LANG_${NAME}}
    !if /FileExists "${__FILEDIR__}/texts-${TAG}.nsh"
      !include "${__FILEDIR__}/texts-${TAG}.nsh"
    !endif
  !endif
!macroend
!insertmacro _UninstallerLanguages _UninstallerLanguageTexts

; English: for LANG_ENGLISH when it is loaded; else, when no language
; above is, for the language loaded last (LangString's 0), which is NSIS's
; own English table in an installer that loads none.
!ifdef LANG_ENGLISH
  !define /redef _UninstallerLanguage ${LANG_ENGLISH}
  !include "${__FILEDIR__}/texts-en.nsh"
!else ifndef _UninstallerOtherLanguage
  !define /redef _UninstallerLanguage 0
  !include "${__FILEDIR__}/texts-en.nsh"
!endif
