// The part of the NSIS plugin interface (Unicode NSIS 3, 32-bit) that the
// uninstaller's plugin uses: how NSIS calls a plugin's function, and the
// strings it hands over on its stack. Each entry is a block of GlobalAlloc
// memory, the pointer to the entry below, then stringSize UTF-16 units;
// the one who pops an entry frees it with GlobalFree.
#ifndef INSTALLER_PLUGIN_NSIS_STACK_H
#define INSTALLER_PLUGIN_NSIS_STACK_H

#include "platform/win_types.h"

struct NsisStackEntry {
  NsisStackEntry* next;
  WCHAR text[1];  // stringSize units in fact
};

// A function NSIS calls as Plugin::Name, with its window, the size of its
// strings (in units, the zero included), its variables, its stack and its
// extra parameters: the size, the stack and the extra parameters serve here.
#define NSIS_PLUGIN_FUNCTION(name)                                                  \
  extern "C" __declspec(dllexport) void __cdecl name(HWND, int stringSize, WCHAR*, \
                                                     NsisStackEntry** stackTop, void* extra)

// Of the extra parameters: the installer's flags, whose eighth number is the
// plugin interface's version (since NSIS 2.42), and the call that keeps a
// plugin loaded until the installer ends, which NSIS otherwise unloads
// after every call (on Wine that costs about a millisecond a call).
struct NsisExecFlags {
  int before[7];
  int pluginApiVersion;  // 0x00010000 and up: RegisterPluginCallback is there
};
typedef UINT_PTR(__cdecl* NsisPluginCallback)(int message);
struct NsisExtraParameters {
  NsisExecFlags* execFlags;
  int(WINAPI* executeCodeSegment)(int, HWND);
  void(WINAPI* validateFilename)(WCHAR*);
  int(WINAPI* registerPluginCallback)(HMODULE, NsisPluginCallback);
};

// Asks NSIS to keep module loaded between calls. Harmless when asked again.
void StayLoaded(void* extra, HMODULE module);

struct NsisStack {
  NsisStackEntry** top;
  int stringSize;
  // Where the next listed entry goes: below the ones listed before it.
  NsisStackEntry** listEnd;
};

NsisStack OpenNsisStack(NsisStackEntry** top, int stringSize);

// Pops the top entry into text[size]. False, with text empty, when the
// stack is empty or the entry does not fit (a text cut to fit would be
// another path).
bool PopText(NsisStack* stack, WCHAR* text, int size);

// Pushes text (cut to the stack's string size) on top.
void PushText(NsisStack* stack, const WCHAR* text);
void PushNumber(NsisStack* stack, long value);

// Pushes text below the entries listed before it (the first on top): the
// script pops a list in the order it was given. A call lists all its
// entries first, then pushes what goes above them (their number, say).
void ListText(NsisStack* stack, const WCHAR* text);

#endif  // INSTALLER_PLUGIN_NSIS_STACK_H
