// A clock for counting instructions: preloaded into korvath_count_stages under valgrind, where a
// run is some fifty times slower than on the processor. The window paces part of its work by the
// clock (the event queue looked at every millisecond, the log view every 50 ms, the progress bar
// every 100 ms), so with the real clock that work would follow valgrind's speed and the machine's
// load. Here the monotonic clocks advance by a fixed step at every read instead: the pacing sees
// the same time in every run, at about the processor's pace.
#include <dlfcn.h>
#include <time.h>

namespace {

// About the time the window's run takes between two reads of the clock on the processor.
constexpr long long kStepNs = 4000;
constexpr long long kNsPerSecond = 1'000'000'000;
long long now_ns = 1000 * kNsPerSecond;

} // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* time) noexcept {
    if (clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW ||
        clock == CLOCK_MONOTONIC_COARSE || clock == CLOCK_BOOTTIME) {
        now_ns += kStepNs;
        time->tv_sec = static_cast<time_t>(now_ns / kNsPerSecond);
        time->tv_nsec = static_cast<long>(now_ns % kNsPerSecond);
        return 0;
    }
    using ClockGettime = int (*)(clockid_t, timespec*);
    static const auto kSystemClock =
        reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return kSystemClock(clock, time);
}
