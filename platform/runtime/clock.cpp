/*
 * Provides the tick count and sleep through one shared pointer, which starts at the system clock
 * and which setClock can redirect.
 */
#include "platform/runtime/clock.h"

#include <chrono>
#include <thread>

namespace plat {

namespace {

class SystemClock : public Clock {
 public:
  std::uint32_t tickCount() override {
    // The steady clock never runs backwards, so changes to the system's date and time do not
    // disturb tick differences.
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Wraps at 2^32 like the original tick count.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  }
  void sleep(std::uint32_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

SystemClock systemClock;
Clock* clockInUse = &systemClock;

}  // namespace

Clock& clock() { return *clockInUse; }

void setClock(Clock* clock) { clockInUse = clock != nullptr ? clock : &systemClock; }

}  // namespace plat
