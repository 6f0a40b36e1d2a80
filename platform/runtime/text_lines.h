// The rule by which every reader of the program cuts text into lines, and
// the routines of it that readers of text held in memory use.
//
// A line ends at CR LF, at CR alone or at LF alone, so files saved on any
// system read alike (an LF right after a CR belongs to the same line end);
// character 26 ends the text; a UTF-8 byte order mark at the start of a file
// is no part of its first line. A number token is a run of characters above
// code 32, after any blanks, tabs and other characters of code 32 or below.
//
// All of these are pure functions of their arguments: they may be called
// from several threads at once.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {

// The bytes of the UTF-8 byte order mark, which spreadsheets often put at
// the start of the text they save.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The character that ends a text wherever it stands.
inline constexpr char kEndOfTextChar = 26;

// The longest number tokens the readers take at once.
inline constexpr std::size_t kIntegerTokenChars = 32;
inline constexpr std::size_t kRealTokenChars = 64;

inline bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// The length of the line end that stands at `text[at]` (a CR or an LF): two
// for CR LF, one for CR or LF alone. `text` must hold the character after a
// CR for CR LF to be told from CR.
inline std::size_t lineEndLength(std::string_view text, std::size_t at) {
  return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

// Counts the line ends in `text`, the rule's way: an LF right after a CR is
// part of the CR's line end. `afterCarriageReturn` tells whether the text
// before `text` ended with a CR, and is left telling it of `text`, so that
// a file read in blocks counts as one read whole.
inline std::uint64_t countLineEnds(std::string_view text, bool& afterCarriageReturn) {
  std::uint64_t count = 0;
  for (const char c : text) {
    if (c == '\r' || (c == '\n' && !afterCarriageReturn)) ++count;
    afterCarriageReturn = c == '\r';
  }
  return count;
}

// The next number token of `line`, a line held whole (from
// TextFile::bufferedLine), taken by the reader's rules: blanks and control
// characters skipped, then up to the next one; `line` keeps what follows.
// Empty when no token is left, or when it runs to `maxChars` characters or
// more, which a reader of numbers leaves to readInteger or readReal. Inline
// for the readers that go through thousands of lines.
inline std::string_view takeNumberToken(std::string_view& line, std::size_t maxChars) {
  constexpr unsigned char kLastBlank = ' ';
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end && static_cast<unsigned char>(*p) <= kLastBlank) ++p;
  const char* const start = p;
  while (p < end && static_cast<unsigned char>(*p) > kLastBlank) ++p;
  if (static_cast<std::size_t>(p - start) >= maxChars) return {};
  line = std::string_view(p, static_cast<std::size_t>(end - p));
  return std::string_view(start, static_cast<std::size_t>(p - start));
}

// Index of the first CR, LF or character 26 in [p, p + n), or n. Inline:
// readers call it for every line. Nearly every character of a text lies
// above all three, which sixteen or eight characters at a time tell: only a
// run holding a character of code 26 or below is looked at character by
// character.
inline std::size_t findLineStop(const char* p, std::size_t n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  constexpr std::uint64_t kBelow = kOnes * (kEndOfTextChar + 1);
  auto isStop = [](char c) { return isLineEnd(c) || c == kEndOfTextChar; };
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen characters at a time where the processor compares them at once:
  // a stock line is found in three or four steps.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i eof = _mm_set1_epi8(kEndOfTextChar);
  for (; i + sizeof(__m128i) <= n; i += sizeof(__m128i)) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                       _mm_cmpeq_epi8(v, eof));
    const int mask = _mm_movemask_epi8(stops);
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
  }
#endif
  for (; i + sizeof(std::uint64_t) <= n; i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    // Some high bit is set when a character lies below code 27.
    if (((word - kBelow) & ~word & kHighBits) == 0) continue;
    for (std::size_t j = i; j < i + sizeof word; ++j) {
      if (isStop(p[j])) return j;
    }
  }
  for (; i < n; ++i) {
    if (isStop(p[i])) return i;
  }
  return n;
}

// Hands the whole lines at the start of `text` (a buffer-full from
// TextFile::bufferedText) to `take`, each without its line end, for as long
// as its line end lies in `text` with the character after it (to tell CR LF
// from CR) and `take` returns true; a line that `take` refuses is left
// unused. Stops before a character 26 and before a line that `text` does
// not hold whole, which the file's own reader then reads. Returns the
// characters used, line ends included.
template <class Take>
std::size_t takeWholeLines(std::string_view text, Take take) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t n = findLineStop(text.data() + at, text.size() - at);
    const std::size_t stop = at + n;
    if (stop + 1 >= text.size() || !isLineEnd(text[stop])) break;
    if (!take(text.substr(at, n))) break;
    at = stop + lineEndLength(text, stop);
  }
  return at;
}

// The lines of a text file's bytes held whole in memory, as TextFile reads
// them: each ends at CR LF, CR or LF, and the text ends at the first
// character 26; a byte order mark is left to the caller. `take` gets each
// line without its line end and returns whether to go on.
template <class Take>
void forEachTextLine(std::string_view bytes, Take take) {
  std::string_view text = bytes.substr(0, bytes.find(kEndOfTextChar));
  while (!text.empty()) {
    const std::size_t n = findLineStop(text.data(), text.size());
    if (!take(text.substr(0, n))) break;
    if (n == text.size()) break;
    text.remove_prefix(n + lineEndLength(text, n));
  }
}

}  // namespace plat
