#include "platform/runtime/ansi_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Which texts are read as UTF-8 for showing, and how they show.
TEST(ShownAsUtf8, UnicodeNamesShowAsWrittenTheProgramsOwnTextsAsCodePage1252) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t utf8Length;
    std::string shown;  // in UTF-8
  };
  const Case cases[] = {
      {"ASCII alone is code page 1252", "BHP   ", 0, "BHP   "},
      {"an accent in UTF-8", "Soci\xC3\xA9t\xC3\xA9", 9, "Soci\xC3\xA9t\xC3\xA9"},
      {"a name in UTF-8 of three-byte letters", "\xE2\x82\xAC 5", 5, "\xE2\x82\xAC 5"},
      {"an accent in code page 1252", "Soci\xE9t\xE9", 0, "Soci\xC3\xA9t\xC3\xA9"},
      {"the euro sign of code page 1252", "\x80 5", 0, "\xE2\x82\xAC 5"},
      {"UTF-8 cut to a field's width mid-letter", "Z\xC3\xBCrich M\xC3", 9, "Z\xC3\xBCrich M"},
      {"a lone lead byte at the end, nothing before it", "Caf\xC3", 0, "Caf\xC3\x83"},
      {"a lead byte that starts nothing", "A\xC0\x80", 0, "A\xC3\x80\xE2\x82\xAC"},
      {"a lead byte inside the text, cut short", "\xC3\xA9\xC3 x", 0,
       "\xC3\x83\xC2\xA9\xC3\x83 x"},
      {"the empty text", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plat::utf8TextLength(c.text), c.utf8Length);
    EXPECT_EQ(plat::shownAsUtf8(c.text), c.shown);
  }
}

}  // namespace
