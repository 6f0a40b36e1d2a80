#include "data/comma_fields.h"

#include <gtest/gtest.h>

namespace {

struct ReformatCase {
  const char* line;
  CommaThreshold threshold;
  const char* fields;
};

TEST(ReformatCommaLine, TurnsCommasIntoColumns) {
  constexpr CommaThreshold k7 = CommaThreshold::kHistory;
  constexpr CommaThreshold k5 = CommaThreshold::kDailyFile;
  const ReformatCase cases[] = {
      {"BHP,02 Jan 2004,12.34,12.10,12.20,1234567", k7,
       "BHP    02Jan2004  12.34  12.10  12.20  1234567"},
      // Quotes around any field, or inside one, are dropped.
      {"\"BHP\",\"02 Jan 2004\",\"12.34\",\"12.10\",\"12.20\",\"1234567\"", k7,
       "BHP    02Jan2004  12.34  12.10  12.20  1234567"},
      {"BHP,02 Jan 2004,12.34,\"12.10\",12.20,1234567", k7,
       "BHP    02Jan2004  12.34  12.10  12.20  1234567"},
      {"B\"H\"P, \" 02 Jan 2004\" ,12.34", k7, "BHP    02Jan2004  12.34"},
      // An empty field after the code adds two more blanks.
      {"BHP,,12.34", k7, "BHP      12.34"},
      // A code of up to six characters is padded to column 7; longer ones and
      // every later field get two blanks.
      {"ABCDEF,02Jan2004", k7, "ABCDEF 02Jan2004"},
      {"ABCDEFG,02Jan2004", k7, "ABCDEFG  02Jan2004"},
      {",02Jan2004", k7, "       02Jan2004"},
      // The daily files' threshold pads codes of up to four characters.
      {"BHP,02Jan2004", k5, "BHP    02Jan2004"},
      {"ABCD,02Jan2004", k5, "ABCD   02Jan2004"},
      {"ABCDE,02Jan2004", k5, "ABCDE  02Jan2004"},
      {"ABCDEF,02Jan2004", k5, "ABCDEF  02Jan2004"},
      // Grouped thousands split into fields of their own.
      {"BHP,02 Jan 2004,1,2,3,\"1,234,567\"", k7, "BHP    02Jan2004  1  2  3  1  234  567"},
      // Tabs stay; nothing is added after the last field, a trailing comma
      // still counts.
      {"BHP,\t12.34", k7, "BHP    \t12.34"},
      {"BHP,12.34,", k7, "BHP    12.34  "},
      {"", k7, ""},
  };
  for (const ReformatCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ReformatCommaLine(c.line, c.threshold), c.fields);
  }
}

TEST(ReformatCommaLine, ReformatFieldsWorksOnTheSharedBuffers) {
  State s;
  s.LineBuffer = "CBA,\"03 Feb 2005\",45.1";
  s.FieldBuffer = "left over";
  ReformatFields(s, CommaThreshold::kHistory);
  EXPECT_EQ(s.FieldBuffer, "CBA    03Feb2005  45.1");
  EXPECT_EQ(s.LineBuffer, "CBA,\"03 Feb 2005\",45.1");
}

}  // namespace
