// The NSIS stack: a list of GlobalAlloc blocks, the top one first.
#include "installer/plugin/nsis_stack.h"

namespace {

NsisStackEntry* NewEntry(const NsisStack& stack, const WCHAR* text) {
  DWORD units = static_cast<DWORD>(stack.stringSize);
  auto* entry = static_cast<NsisStackEntry*>(
      GlobalAlloc(GPTR, sizeof(NsisStackEntry) + units * sizeof(WCHAR)));
  if (entry == nullptr) return nullptr;
  DWORD i = 0;
  for (; i + 1 < units && text[i] != 0; ++i) entry->text[i] = text[i];
  entry->text[i] = 0;
  return entry;
}

// Nothing is held between calls that the end of the installer must free.
UINT_PTR __cdecl OnPluginMessage(int) { return 0; }

}  // namespace

void StayLoaded(void* extra, HMODULE module) {
  auto* parameters = static_cast<NsisExtraParameters*>(extra);
  if (parameters == nullptr || parameters->execFlags == nullptr ||
      parameters->execFlags->pluginApiVersion < 0x00010000) {
    return;
  }
  parameters->registerPluginCallback(module, OnPluginMessage);
}

NsisStack OpenNsisStack(NsisStackEntry** top, int stringSize) {
  NsisStack stack = {top, stringSize, top};
  return stack;
}

bool PopText(NsisStack* stack, WCHAR* text, int size) {
  NsisStackEntry* entry = *stack->top;
  text[0] = 0;
  if (entry == nullptr) return false;
  *stack->top = entry->next;
  int i = 0;
  for (; i + 1 < size && i + 1 < stack->stringSize && entry->text[i] != 0; ++i) {
    text[i] = entry->text[i];
  }
  bool whole = entry->text[i] == 0;
  text[whole ? i : 0] = 0;
  GlobalFree(entry);
  return whole;
}

void PushText(NsisStack* stack, const WCHAR* text) {
  NsisStackEntry* entry = NewEntry(*stack, text);
  if (entry == nullptr) return;
  entry->next = *stack->top;
  *stack->top = entry;
}

void PushNumber(NsisStack* stack, long value) {
  WCHAR digits[16];
  WCHAR* at = digits + 15;
  *at = 0;
  unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value)
                                      : static_cast<unsigned long>(value);
  do {
    *--at = static_cast<WCHAR>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--at = '-';
  PushText(stack, at);
}

void ListText(NsisStack* stack, const WCHAR* text) {
  NsisStackEntry* entry = NewEntry(*stack, text);
  if (entry == nullptr) return;
  entry->next = *stack->listEnd;
  *stack->listEnd = entry;
  stack->listEnd = &entry->next;
}
