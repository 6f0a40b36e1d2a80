/*
 * Checks the choice between UTF-8 and code page 1252 with tables of byte strings: one for showing
 * a text, one for shortening a name and raising its letters. Each row runs through the real
 * functions, with its description as the trace, so a failure names its row.
 */
#include "platform/runtime/ansi_text.h"

#include <gtest/gtest.h>

#include <optional>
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
  // The length counts bytes, not letters: "Zürich M" is 9 because ü takes two, and the lone C3
  // after it is left out of both the length and the shown text. A length of 0 means the text was
  // converted from code page 1252, as the expected bytes of those rows show.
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

// A name's first characters in code page 1252, and their capitals: a
// character is never cut, and one that the code page lacks refuses the name.
TEST(NameInAnsi, TakesWholeCharactersAndUpperCasesThemAsLetters) {
  struct Case {
    const char* what;
    std::string name;
    std::optional<std::string> ansi;
    std::string upper;
  };
  // The limit is five characters, so "Müller" loses its r although its first five letters fill six
  // bytes. A Cyrillic letter refuses the name only within those five; in sixth place it is never
  // read.
  const Case cases[] = {
      {"ASCII", "bhp.ax", "bhp.a", "BHP.A"},
      {"two-byte letters in UTF-8", "M\xC3\xBCller", "M\xFCll" "e", "M\xDCLLE"},
      {"letters of code page 1252 beyond Latin-1", "\xC5\x93\xC5\xA1\xC5\xBE\xC3\xBFx",
       "\x9C\x9A\x9E\xFFx", "\x8C\x8A\x8E\x9FX"},
      {"sharp s, micro and the division sign stay", "\xC3\x9F\xC2\xB5\xC3\xB7", "\xDF\xB5\xF7",
       "\xDF\xB5\xF7"},
      {"a name in code page 1252", "m\xFCller", "m\xFClle", "M\xDCLLE"},
      {"a Cyrillic letter among the first five", "ab\xD0\x93", std::nullopt, ""},
      {"a letter beyond 16 bits", "\xF0\x9F\x98\x80", std::nullopt, ""},
      {"a Cyrillic letter after the first five", "abcde\xD0\x93", "abcde", "ABCDE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::string> ansi = plat::nameInAnsi(c.name, 5);
    EXPECT_EQ(ansi, c.ansi);
    // A refused name has no capitals to compare, so `upper` stays unused in those rows.
    if (!ansi) continue;
    std::string upper = *ansi;
    for (char& ch : upper) ch = plat::ansiUpper(ch);
    EXPECT_EQ(upper, c.upper);
  }
}

}  // namespace
