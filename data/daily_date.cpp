#include "data/daily_date.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/runtime/clock.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_names.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/messages.h"

namespace {

// A day is allowed beyond today for the time zones between the broker and
// the user.
constexpr std::time_t kDailyDateAllowance = 24 * 60 * 60;

// The local date of `time` as a number that orders days (year * 10000 +
// month * 100 + day), for any year.
std::int64_t LocalDayOf(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  return (static_cast<std::int64_t>(local.tm_year) + 1900) * 10000 + (local.tm_mon + 1) * 100 +
         local.tm_mday;
}

}  // namespace

std::string FormatDailyDate(std::time_t time) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d%s%04d", local.tm_mday, kMonths[local.tm_mon],
                local.tm_year + 1900);
  return text;
}

void StampDailyDate(State& s) {
  const std::optional<std::time_t> time = plat::fileModificationTime(s.CurrentFileName);
  if (!time) throw plat::InOutError(plat::kFileNotFound, s.CurrentFileName);
  s.DailyDate = FormatDailyDate(*time);
}

// Such a file holds no day's prices yet: its date comes from a badly
// unpacked archive or a wrong clock, and stored, that day would make every
// real day after it look older than the stock's newest.
bool RefuseDailyFileDatedAfterToday(const State& s) {
  const std::optional<std::time_t> time = plat::fileModificationTime(s.CurrentFileName);
  if (!time) return false;
  const std::time_t now = plat::clock().calendarTime();
  if (LocalDayOf(*time) <= LocalDayOf(now + kDailyDateAllowance)) return false;
  plat::showMessage("The file " + std::string(plat::fileNameOf(s.CurrentFileName)) +
                    " is dated " + s.DailyDate +
                    ", after today: nothing was stored from it, and it keeps its name.");
  return true;
}
