// The message boxes. A configured text is UTF-16 and is shown with
// MessageBoxW, so that it reads right whatever the system's code page; the
// ANSI name or folder put into it is converted exactly first.
#include "uninstall/boxes.h"

#include "uninstall/files_in_use.h"
#include "uninstall/messages.h"

namespace {

// What wsprintfA and wsprintfW write at most, the zero included. The two
// formats hold one "%s" and no other "%", the French ones and the configured
// ones alike (the configuration's rules), so only the argument is put in;
// with a path of MAX_PATH - 1 bytes, the longest configured format still fits
// whole. The other texts are shown as they are.
constexpr int kBoxTextSize = 1024;
static_assert(kConfigTextMax + MAX_PATH < kBoxTextSize, "a configured box text always fits");
static_assert(kConfigTextMax + kHoldersSize < kBoxTextSize &&
                  sizeof kInUseFormat + 2 * kHoldersSize < kBoxTextSize,
              "a files-in-use box naming the programs always fits");

// Whether a formatted text is whole: wsprintf returns the size when it cut.
bool IsWhole(int length) { return length > 0 && length < kBoxTextSize - 1; }

// The French texts of each box, in the order of Box. A box's configured
// texts are the two of ConfigText that hold the same place: its text (or
// format), then its title.
struct BoxForm {
  const char* text;  // the French text, or format
  const char* title;
};

const BoxForm kBoxes[] = {
    {kErrorText, kErrorTitle},       {kConfirmFormat, kConfirmTitle},
    {kRightsText, kRightsTitle},     {kLeftoverFormat, kLeftoverTitle},
    {kClosingText, kClosingTitle},
};
// Apart from the others, so that an image whose run never shows it (the
// plain one, which reads no configuration) does not carry its texts.
const BoxForm kInUseForm = {kInUseFormat, kInUseTitle};
static_assert(kConfirmFormatId == 2 * ConfirmBox && kLeftoverTitleId == 2 * LeftoverBox + 1 &&
                  kClosingTitleId == 2 * ClosingBox + 1 && kInUseTitleId == 2 * InUseBox + 1,
              "each box's configured texts stand where its place in Box says");

int ShowAnsi(const WindowsOps& os, const BoxForm& form, UINT type, const char* argument) {
  if (argument == nullptr) return os.MessageBoxA(nullptr, form.text, form.title, type);
  char text[kBoxTextSize];
  if (!IsWhole(os.wsprintfA(text, form.text, argument))) return kBoxNotBuilt;
  return os.MessageBoxA(nullptr, text, form.title, type);
}

int ShowWide(const WindowsOps& os, const Configuration& config, Box box, UINT type,
             const WCHAR* argument) {
  const WCHAR* format = config.texts[2 * box];
  const WCHAR* title = config.texts[2 * box + 1];
  if (argument == nullptr) return os.MessageBoxW(nullptr, format, title, type);
  WCHAR text[kBoxTextSize];
  if (!IsWhole(os.wsprintfW(text, format, argument))) return kBoxNotBuilt;
  return os.MessageBoxW(nullptr, text, title, type);
}

// The box's type: its buttons.
UINT BoxType(Box box) {
  if (box == ConfirmBox) return MB_YESNO;
  return box == InUseBox ? MB_RETRYCANCEL : MB_OK;
}

// Whether nothing is shown at all: a quiet /S run.
bool IsQuiet(const Dialogue& dialogue) {
  return dialogue.mode == Silent && HasConfigFlag(*dialogue.config, kConfigQuietSilent);
}

// The box, with form its French texts, and argument (ANSI) in place of the
// "%s" of a format.
int ShowForm(const WindowsOps& os, const Dialogue& dialogue, Box box, const BoxForm& form,
             const char* argument) {
  const Configuration& config = *dialogue.config;
  if (IsQuiet(dialogue)) return IDOK;
  if (config.texts[0] == nullptr) return ShowAnsi(os, form, BoxType(box), argument);
  if (argument == nullptr) return ShowWide(os, config, box, BoxType(box), nullptr);
  // A name or folder that the ANSI code page does not read is never shown
  // as some other name.
  WCHAR wideArgument[MAX_PATH];
  if (os.MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, argument, -1, wideArgument,
                             MAX_PATH) <= 0) {
    return kBoxNotBuilt;
  }
  return ShowWide(os, config, box, BoxType(box), wideArgument);
}

}  // namespace

int ShowBox(const WindowsOps& os, const Dialogue& dialogue, Box box, const char* argument) {
  return ShowForm(os, dialogue, box, kBoxes[box], argument);
}

int ShowInUseBox(const WindowsOps& os, const Dialogue& dialogue, const WCHAR* holders,
                 const char* programName) {
  const Configuration& config = *dialogue.config;
  if (IsQuiet(dialogue) || holders[0] == 0) {
    return ShowForm(os, dialogue, InUseBox, kInUseForm, programName);
  }
  if (config.texts[0] != nullptr) return ShowWide(os, config, InUseBox, MB_RETRYCANCEL, holders);
  // The French box is ANSI: the names only when the code page spells them exactly.
  char ansi[kHoldersSize * 2];
  BOOL usedDefault = FALSE;
  bool exact = os.WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, holders, -1, ansi, sizeof ansi,
                                      nullptr, &usedDefault) > 0 &&
               !usedDefault;
  return ShowForm(os, dialogue, InUseBox, kInUseForm, exact ? ansi : programName);
}
