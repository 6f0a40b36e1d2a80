#include "platform/runtime/ansi_text.h"

#include <array>

namespace plat {

namespace {

// Code page 1252 in its range 0x80..0x9F; elsewhere a byte is its own code
// point.
constexpr std::array<char16_t, 32> kAnsiHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char16_t ansiToUnicode(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kAnsiHigh[byte - 0x80] : static_cast<char16_t>(byte);
}

int unicodeToAnsi(char16_t code) {
  if (code < 0x80 || (code >= 0xA0 && code < 0x100)) return code;
  // The index found gives the byte: U+20AC at index 0 is 0x80. U+0080 is not in the table and
  // gives -1.
  for (std::size_t i = 0; i < kAnsiHigh.size(); ++i) {
    if (kAnsiHigh[i] == code) return static_cast<int>(0x80 + i);
  }
  return -1;
}

std::string ansiToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const char16_t code = ansiToUnicode(static_cast<unsigned char>(c));
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      // Two bytes: 0xE9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      // Three bytes: U+20AC becomes E2 82 AC. No longer form is needed, as a char16_t ends at
      // 0xFFFF.
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

namespace {

// How many bytes the UTF-8 character starting with `lead` takes, 0 for a
// byte that starts none. Overlong two-byte forms (C0, C1) and leads beyond
// the last code point (F5 and up) start none.
std::size_t Utf8CharLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::size_t utf8TextLength(std::string_view text) {
  bool beyondAscii = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = Utf8CharLength(lead);
    if (length == 0) return 0;
    std::size_t k = 1;
    while (k < length && i + k < text.size() &&
           IsContinuation(static_cast<unsigned char>(text[i + k]))) {
      ++k;
    }
    if (k < length) {
      // Cut short: only at the very end of the text, after a whole
      // character beyond ASCII, does the text still count as UTF-8.
      return i + k == text.size() && beyondAscii ? i : 0;
    }
    beyondAscii = true;
    i += length;
  }
  return beyondAscii ? text.size() : 0;
}

std::string shownAsUtf8(std::string_view text) {
  const std::size_t length = utf8TextLength(text);
  if (length > 0) return std::string(text.substr(0, length));
  return ansiToUtf8(text);
}

char ansiUpper(char byte) {
  const unsigned char b = static_cast<unsigned char>(byte);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 'a' + 'A');
  // à to þ but the division sign.
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 0x20);
  switch (b) {
    case 0x9A: return static_cast<char>(0x8A);  // š
    case 0x9C: return static_cast<char>(0x8C);  // œ
    case 0x9E: return static_cast<char>(0x8E);  // ž
    case 0xFF: return static_cast<char>(0x9F);  // ÿ
    default: return byte;
  }
}

std::optional<std::string> nameInAnsi(std::string_view name, std::size_t maxChars) {
  std::string out;
  if (utf8TextLength(name) != name.size()) {
    out.assign(name.substr(0, maxChars));
    return out;
  }
  std::size_t i = 0;
  while (i < name.size() && out.size() < maxChars) {
    const unsigned char lead = static_cast<unsigned char>(name[i]);
    const std::size_t length = lead < 0x80 ? 1 : Utf8CharLength(lead);
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      code = (code << 6) | (static_cast<unsigned char>(name[i + k]) & 0x3F);
    }
    i += length;
    const int byte = code > 0xFFFF ? -1 : unicodeToAnsi(static_cast<char16_t>(code));
    if (byte < 0) return std::nullopt;
    out += static_cast<char>(byte);
  }
  return out;
}

}  // namespace plat
