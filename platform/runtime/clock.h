// The millisecond tick count, sleep and the calendar time, behind a clock
// that tests replace so that nothing waits for real time and "today" is the
// day a test says.
//
// Threads: clock() and the system clock's members may be called from
// several threads at once; setClock only while no other thread runs (tests).
#pragma once

#include <cstdint>
#include <ctime>

namespace plat {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since some fixed moment, wrapping at 2^32.
  virtual std::uint32_t tickCount() = 0;
  virtual void sleep(std::uint32_t milliseconds) = 0;
  // The calendar time now, in seconds since 1970 (what std::time gives).
  virtual std::time_t calendarTime() { return std::time(nullptr); }
};

// The clock in use: the system's unless a test installed another.
Clock& clock();
// Installs a clock (nullptr restores the system's). The caller keeps ownership.
void setClock(Clock* clock);

// A clock that only moves when slept on or advanced. Each sleep also counts,
// so tests can see how often a wait polled. Its calendar time is the real one
// until a test sets it.
class FakeClock : public Clock {
 public:
  explicit FakeClock(std::uint32_t start = 0) : now_(start) {}
  std::uint32_t tickCount() override { return now_; }
  void sleep(std::uint32_t milliseconds) override {
    now_ += milliseconds;
    ++sleeps_;
  }
  void advance(std::uint32_t milliseconds) { now_ += milliseconds; }
  unsigned sleeps() const { return sleeps_; }
  std::time_t calendarTime() override { return calendar_ != 0 ? calendar_ : std::time(nullptr); }
  void setCalendarTime(std::time_t when) { calendar_ = when; }

 private:
  std::uint32_t now_;
  std::time_t calendar_ = 0;
  unsigned sleeps_ = 0;
};

}  // namespace plat
