#include "shell/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace kovir {
namespace {

// Every byte's character is a different one, and reads back as that byte; text in UTF-8 becomes
// those bytes, with '?' for a character the code page lacks.
TEST(Cp437, EveryCharacterReadsBackAsItsOwnByte) {
  for (int code = 0; code < 256; ++code) {
    const char32_t character = cp437_to_unicode(static_cast<unsigned char>(code));
    EXPECT_EQ(unicode_to_cp437(character), code) << code;
  }
  // The control characters are not the code page's pictures of them.
  for (const char32_t control : {U'\u0001', U'\u000A', U'\u001F', U'\u007F'}) {
    EXPECT_EQ(unicode_to_cp437(control), -1) << static_cast<int>(control);
  }
  EXPECT_EQ(unicode_to_cp437(U'\u00B7'), 250);  // the middle dot as the code page's dot
  EXPECT_EQ(unicode_to_cp437(U'\u20AC'), -1);
  EXPECT_EQ(to_cp437("Layout 12 B ■ ~"), std::string("Layout 12 B \xFE ~"));
  EXPECT_EQ(to_cp437("5 €"), "5 ?");
}

}  // namespace
}  // namespace kovir
