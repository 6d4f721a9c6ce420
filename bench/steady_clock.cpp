// A clock for counting instructions: preloaded into korvath_count_stages under valgrind, where a
// run is some fifty times slower than on the processor. The window paces part of its work by the
// clock (the event queue looked at every millisecond, the log view every 50 ms, the progress bar
// every 100 ms), so with the real clock that work would follow valgrind's speed and the machine's
// load. Here the monotonic clocks advance by a fixed step at every read instead: the pacing sees
// the same time in every run, at about the processor's pace.
//
// Only the main thread's reads move the clock. Qt's threads (the save dialog's folder listing)
// read it at moments that depend on how the system schedules them; if their reads moved it, the
// window's pacing would too. They read the time the main thread has reached.
//
// The driver can hold the clock (korvath_steady_clock_hold) while it waits for such a thread
// before a counted stage: however many times it looks at its queue meanwhile, the window sees no
// time pass, and each stage starts at the same moment of the window's timers in every run.
#include <dlfcn.h>
#include <time.h>

namespace {

// About the time the window's run takes between two reads of the clock on the processor.
constexpr long long kStepNs = 4000;
constexpr long long kNsPerSecond = 1'000'000'000;
long long now_ns = 1000 * kNsPerSecond;

// What a read on this thread adds to the clock: kStepNs on the main thread (set as the library is
// loaded, which is on that thread), 0 on the others and while the main thread holds the clock.
// Initial-exec, as the library is loaded with the program: the clock's own instructions are
// counted with the stage that reads it, and are kept few.
__attribute__((tls_model("initial-exec"))) thread_local long long step_ns = 0;

__attribute__((constructor)) void start_on_main_thread() {
    step_ns = kStepNs;
}

// The other clocks, the system's own; out of the way of the steady clock's reads.
[[gnu::noinline]] int system_clock(clockid_t clock, timespec* time) noexcept {
    using ClockGettime = int (*)(clockid_t, timespec*);
    static const auto kSystemClock =
        reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return kSystemClock(clock, time);
}

} // namespace

// Called by the driver on the main thread.
extern "C" void korvath_steady_clock_hold(int hold) noexcept {
    step_ns = hold != 0 ? 0 : kStepNs;
}

extern "C" int clock_gettime(clockid_t clock, timespec* time) noexcept {
    if (clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW ||
        clock == CLOCK_MONOTONIC_COARSE || clock == CLOCK_BOOTTIME) {
        // Only the main thread writes the time; valgrind runs one thread at a time.
        if (step_ns != 0) {
            now_ns += step_ns;
        }
        time->tv_sec = static_cast<time_t>(now_ns / kNsPerSecond);
        time->tv_nsec = static_cast<long>(now_ns % kNsPerSecond);
        return 0;
    }
    return system_clock(clock, time);
}
