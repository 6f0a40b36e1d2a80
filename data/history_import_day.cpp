#include "data/history_import_day.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

DayNumber DayOfDateCharacters(const char* dayText, const char* monthText, const char* yearText) {
  const auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0'); };
  const unsigned day0 = digit(dayText[0]), day1 = digit(dayText[1]);
  const unsigned y0 = digit(yearText[0]), y1 = digit(yearText[1]), y2 = digit(yearText[2]),
                 y3 = digit(yearText[3]);
  if (std::max({day0, day1, y0, y1, y2, y3}) > 9) return kNoFastDate;
  // A letter in either case is the same with bit 5 set; so is no other
  // byte of a month's name.
  const auto lower = [](char c) { return static_cast<std::uint32_t>(static_cast<unsigned char>(c) | 0x20U); };
  const std::uint32_t key = lower(monthText[0]) | lower(monthText[1]) << 8 | lower(monthText[2]) << 16;
  // Each month's key has a slot of its own in a table of 16, found by one
  // multiplication: the date of every line goes through here.
  struct MonthSlot {
    std::uint32_t key = 0;
    int month = 0;
  };
  constexpr auto kSlotOf = [](std::uint32_t k) { return (k * 0x127d0843U) >> 28; };
  static constexpr auto kSlots = [&] {
    constexpr const char* kNames[13] = {"jan", "feb", "mar", "apr", "may", "jun", "jul",
                                        "aug", "sep", "oct", "nov", "dec", "okt"};
    std::array<MonthSlot, 16> slots{};
    for (int i = 0; i < 13; ++i) {
      const char* m = kNames[i];
      const std::uint32_t k = static_cast<std::uint32_t>(m[0]) |
                              static_cast<std::uint32_t>(m[1]) << 8 |
                              static_cast<std::uint32_t>(m[2]) << 16;
      slots[kSlotOf(k)] = {k, i == 12 ? 10 : i + 1};
    }
    return slots;
  }();
  const MonthSlot& slot = kSlots[kSlotOf(key)];
  if (slot.key != key) return kNoFastDate;
  return DayOfFigures(static_cast<int>(y0 * 1000 + y1 * 100 + y2 * 10 + y3), slot.month,
                      static_cast<int>(day0 * 10 + day1));
}

// A head of 16 characters whose date, in columns 7 to 15, has two digits
// for the day and a month's letters, as the import writes nearly every
// head, is read without StockLineDay's general parse. Any other head goes
// to StockLineDay.
std::optional<DayNumber> NewStockFileDay(std::string_view head) {
  constexpr std::size_t kHead = 16;
  constexpr std::size_t kDate = 7;
  if (head.size() != kHead) return StockLineDay(head);
  const char* const d = head.data() + kDate;
  const DayNumber day = DayOfDateCharacters(d, d + 2, d + 5);
  if (day == kNoFastDate) return StockLineDay(head);
  if (day == kNoSuchDay) return std::nullopt;
  return day;
}
