// The message texts are the exact Windows-1252 bytes the user must see.
#include "uninstall/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/french_texts.h"

namespace {

struct MessageCase {
  const char* name;
  const char* bytes;
  size_t size;  // sizeof the array, terminating zero included
  std::string expected;
};

#define MESSAGE(id, expected) {#id, id, sizeof id, expected}

TEST(Messages, AreExactWindows1252Bytes) {
  // The product's arrays against the tests' own spelling of the texts
  // (french_texts.h, in UTF-8 as a reader sees them).
  const MessageCase messages[] = {
      MESSAGE(kErrorText, french::kErrorText),
      MESSAGE(kErrorTitle, french::kErrorTitle),
      MESSAGE(kConfirmFormat, french::ConfirmText("%s")),
      MESSAGE(kConfirmTitle, french::kConfirmTitle),
      MESSAGE(kRightsText, french::kRightsText),
      MESSAGE(kRightsTitle, french::kRightsTitle),
      MESSAGE(kLeftoverFormat, french::LeftoverText("%s")),
      MESSAGE(kLeftoverTitle, french::kLeftoverTitle),
      MESSAGE(kClosingText, french::kClosingText),
      MESSAGE(kClosingTitle, french::kClosingTitle),
      MESSAGE(kInUseFormat, french::InUseText("%s")),
      MESSAGE(kInUseTitle, french::kInUseTitle),
  };
  for (const MessageCase& m : messages) {
    // The array holds exactly the text and one zero: no byte was merged into
    // an escape and nothing follows.
    EXPECT_EQ(std::string(m.bytes, m.size - 1), m.expected) << m.name;
    EXPECT_EQ(m.bytes[m.size - 1], '\0') << m.name;
  }
}

}  // namespace
