// The message boxes. A configured text is UTF-16 and is shown with
// MessageBoxW, so that it reads right whatever the system's code page; the
// ANSI name or folder put into it is converted exactly first.
#include "uninstall/boxes.h"

#include "uninstall/messages.h"

namespace {

// What wsprintfA and wsprintfW write at most, the zero included. The two
// formats hold one "%s" and no other "%", the French ones and the configured
// ones alike (the configuration's rules), so only the argument is put in;
// with a path of MAX_PATH - 1 bytes, the longest configured format still fits
// whole. The other texts are shown as they are.
constexpr int kBoxTextSize = 1024;
static_assert(kConfigTextMax + MAX_PATH < kBoxTextSize, "a configured box text always fits");

// Whether a formatted text is whole: wsprintf returns the size when it cut.
bool IsWhole(int length) { return length > 0 && length < kBoxTextSize - 1; }

struct BoxForm {
  const char* text;  // the French text, or format
  const char* title;
  UINT type;
  ConfigText textId;
  ConfigText titleId;
};

const BoxForm kBoxes[] = {
    {kErrorText, kErrorTitle, MB_OK, kErrorTextId, kErrorTitleId},
    {kConfirmFormat, kConfirmTitle, MB_YESNO, kConfirmFormatId, kConfirmTitleId},
    {kRightsText, kRightsTitle, MB_OK, kRightsTextId, kRightsTitleId},
    {kLeftoverFormat, kLeftoverTitle, MB_OK, kLeftoverFormatId, kLeftoverTitleId},
    {kClosingText, kClosingTitle, MB_OK, kClosingTextId, kClosingTitleId},
};

int ShowAnsi(const WindowsOps& os, const BoxForm& form, const char* argument) {
  if (argument == nullptr) return os.MessageBoxA(nullptr, form.text, form.title, form.type);
  char text[kBoxTextSize];
  if (!IsWhole(os.wsprintfA(text, form.text, argument))) return kBoxNotBuilt;
  return os.MessageBoxA(nullptr, text, form.title, form.type);
}

int ShowWide(const WindowsOps& os, const Configuration& config, const BoxForm& form,
             const char* argument) {
  const WCHAR* title = config.texts[form.titleId];
  if (argument == nullptr) {
    return os.MessageBoxW(nullptr, config.texts[form.textId], title, form.type);
  }
  // A name or folder that the ANSI code page does not read is never shown
  // as some other name.
  WCHAR wideArgument[MAX_PATH];
  if (os.MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, argument, -1, wideArgument,
                             MAX_PATH) <= 0) {
    return kBoxNotBuilt;
  }
  WCHAR text[kBoxTextSize];
  if (!IsWhole(os.wsprintfW(text, config.texts[form.textId], wideArgument))) return kBoxNotBuilt;
  return os.MessageBoxW(nullptr, text, title, form.type);
}

}  // namespace

int ShowBox(const WindowsOps& os, const Dialogue& dialogue, Box box, const char* argument) {
  const Configuration& config = *dialogue.config;
  if (dialogue.mode == Silent && (config.flags & kConfigQuietSilent)) return IDOK;
  const BoxForm& form = kBoxes[box];
  if (config.texts[0] == nullptr) return ShowAnsi(os, form, argument);
  return ShowWide(os, config, form, argument);
}
