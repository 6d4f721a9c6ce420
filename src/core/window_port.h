// The few services the core asks of the main window, so the core can run and be tested without
// one: the window implements this, tests use a fake. Outcomes that the user must see (log lines,
// notices) reach the window only through it.
#pragma once

#include "core/errors.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvath::core {

class WindowPort {
public:
    virtual ~WindowPort() = default;

    // Appends one whole line to the run log, after the last line.
    virtual void append_log(std::u16string_view line) = 0;

    virtual void set_progress_position(int position) = 0;
    // Refuses a maximum below 0 with ProgressRangeError, changing nothing.
    void set_progress_maximum(int maximum) {
        if (maximum < 0) {
            throw ProgressRangeError(maximum);
        }
        apply_progress_maximum(maximum);
    }
    virtual int progress_maximum() const = 0;

    // For counts kept in 64 bits: a value above the bar's int range is shown as INT_MAX (below
    // 0, a maximum is still refused).
    void set_progress_position_clamped(std::int64_t position) {
        set_progress_position(clamp_to_int(position));
    }
    void set_progress_maximum_clamped(std::int64_t maximum) {
        set_progress_maximum(clamp_to_int(maximum));
    }

    // Handles every pending window event, then returns.
    virtual void process_events() = 0;

    // Modal notice box; returns when it is closed. '\r' starts a new line.
    virtual void show_notice(std::u16string_view text) = 0;

    // Enables or disables both commands (generate, save report).
    virtual void set_commands_enabled(bool enabled) = 0;

    // Current operator text, read at every use; the view is valid until the next call. A view
    // rather than a string: a run reads it for every plan line, and a new string each time
    // costs an allocation.
    virtual std::u16string_view operator_text() const = 0;

    // True when only numbers with a locality record are written.
    virtual bool only_matched() const = 0;

private:
    static int clamp_to_int(std::int64_t value) noexcept {
        return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
    }

    // A maximum of 0 or more, already checked.
    virtual void apply_progress_maximum(int maximum) = 0;
};

} // namespace korvath::core
