; The include's own messages, in the languages of the uninstaller's boxes:
; a LangString for each language that the installer has loaded when the
; include is read (LoadLanguageFile, MUI_LANGUAGE), so the installer's
; language picks the text. A language the include has no text for, or one
; loaded after the include, gets the English text (NSIS takes the default
; language's); an installer that loads no language has NSIS's English.
; Texts may name the include's variables and registers: NSIS puts their
; values in when the message is shown.

; The English texts go to LANG_ENGLISH when it is loaded, else to NSIS's
; own English table (1033), which an installer without languages uses.
!ifdef LANG_ENGLISH
  !define _UninstallerEnglish ${LANG_ENGLISH}
!else
  !define _UninstallerEnglish 1033
!endif

; TEXT NAME LANGUAGE "text": one message in one language, when the
; installer has that language.
!macro _UninstallerText NAME LANGUAGE TEXT
  !ifdef LANG_${LANGUAGE}
    LangString ${NAME} ${LANG_${LANGUAGE}} "${TEXT}"
  !endif
!macroend
!define _UninstallerText "!insertmacro _UninstallerText"

!include "${__FILEDIR__}/texts-en.nsh"
