// Bounded byte-string helpers for the fixed buffers of the run.
// Strings are zero-terminated single-byte strings; sizes count the zero.
#ifndef UNINSTALL_TEXT_H
#define UNINSTALL_TEXT_H

#include "platform/win_types.h"

int TextLength(const char* text);

// Whether a and b hold the same bytes.
bool SameText(const char* a, const char* b);

// Copies source into target[size]. Returns false, leaving target empty,
// when source and its zero do not fit.
bool CopyText(char* target, int size, const char* source);

// Appends source to the string in target[size]. Returns false, leaving
// target unchanged, when the result and its zero do not fit.
bool AppendText(char* target, int size, const char* source);

// An ASCII string in UTF-16, a unit for each byte, its zero included, into
// target, which has room for them: the names the code spells in ASCII, for
// the calls that take UTF-16.
void WidenAscii(WCHAR* target, const char* ascii);

#endif  // UNINSTALL_TEXT_H
