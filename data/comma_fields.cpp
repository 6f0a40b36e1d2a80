#include "data/comma_fields.h"

#include "platform/runtime/text_lines.h"

void ReformatCommaLineInto(std::string_view line, CommaThreshold threshold, std::string& fields) {
  const std::size_t padBelow = static_cast<std::size_t>(threshold);
  fields.clear();
  fields.reserve(line.size() + kPaddedCodeColumns);
  std::size_t i = 0;
  while (i < line.size()) {
    // Ordinary characters go over in runs; histories have few quotes.
    std::size_t stop = i;
    while (stop < line.size() && line[stop] != '"' && line[stop] != ' ' && line[stop] != ',') {
      ++stop;
    }
    fields.append(line, i, stop - i);
    if (stop == line.size()) break;
    if (line[stop] == ',') {
      if (fields.size() < padBelow) {
        fields.resize(kPaddedCodeColumns, ' ');
      } else {
        fields += "  ";
      }
    }
    i = stop + 1;
  }
  // Byte order marks quoted as fields of their own would otherwise begin the
  // line, and at the start of a new stock file readers take it for the
  // file's mark, so that a repeated import no longer finds the day.
  while (fields.starts_with(plat::kByteOrderMark)) fields.erase(0, plat::kByteOrderMark.size());
}

std::string ReformatCommaLine(std::string_view line, CommaThreshold threshold) {
  std::string fields;
  ReformatCommaLineInto(line, threshold, fields);
  return fields;
}

void ReformatFields(State& s, CommaThreshold threshold) {
  ReformatCommaLineInto(s.LineBuffer, threshold, s.FieldBuffer);
}
