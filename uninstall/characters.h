// The characters of a text in the system's ANSI code page: the one walk that
// every stage takes over a path, a key path or the command line, a step at a
// time (CharacterSize) or to the next character it looks for
// (FindCharacter, which steps with CharacterSize). In a
// double-byte code page (932, 936, 949, 950) a lead byte and the byte after
// it are one character, and that second byte may be 0x5C, which is then no
// backslash.
//
// A lead byte right before the terminating zero is no character: the byte
// that would finish it is missing, MultiByteToWideChar refuses it with
// MB_ERR_INVALID_CHARS, and what the file and registry functions read in its
// place is a character the text does not spell. The characters of such a
// text end before it, and the text is not whole: it names no file and no key
// (a path that does is another one's).
#ifndef UNINSTALL_CHARACTERS_H
#define UNINSTALL_CHARACTERS_H

#include "platform/windows_ops.h"

// The size in bytes of the character that text begins with: 2 for a lead
// byte and the byte after it, 1 for any other byte, 0 where the characters
// end: at the terminating zero, and at a lead byte right before it.
int CharacterSize(const WindowsOps& os, const char* text);

// The first character of text that is the single-byte character value,
// else where the characters end: the terminating zero, or a lead byte
// alone before it.
const char* FindCharacter(const WindowsOps& os, const char* text, char value);

// Whether the characters of text reach its terminating zero: no lead byte
// stands alone before it.
inline bool IsWholeText(const WindowsOps& os, const char* text) {
  return *FindCharacter(os, text, '\0') == '\0';
}

// UTF-16 text in the ANSI code page exactly, zero-terminated, into
// ansi[size] (size 0: the size it needs alone): WideCharToMultiByte without
// best fit, refusing a character the code page lacks; in UTF-8 (65001),
// which holds every character but a lone surrogate and takes neither that
// flag nor the used-default report, with WC_ERR_INVALID_CHARS. Returns the
// bytes, the zero included; 0 when the text has no exact form or does not
// fit.
int ExactAnsi(const WindowsOps& os, const WCHAR* text, char* ansi, int size);

#endif  // UNINSTALL_CHARACTERS_H
