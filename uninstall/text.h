// Bounded byte-string helpers for the fixed buffers of the run.
// Strings are zero-terminated single-byte strings; sizes count the zero.
#ifndef UNINSTALL_TEXT_H
#define UNINSTALL_TEXT_H

int TextLength(const char* text);

// Whether a and b hold the same bytes.
bool SameText(const char* a, const char* b);

// Copies source into target[size]. Returns false, leaving target empty,
// when source and its zero do not fit.
bool CopyText(char* target, int size, const char* source);

// Appends source to the string in target[size]. Returns false, leaving
// target unchanged, when the result and its zero do not fit.
bool AppendText(char* target, int size, const char* source);

// Writes format into target[size] with argument in place of its first "%s".
// Returns false, leaving target empty, when the result does not fit.
bool FormatText(char* target, int size, const char* format, const char* argument);

#endif  // UNINSTALL_TEXT_H
