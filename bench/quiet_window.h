// A window for benchmarks: nothing is drawn and every box is answered at once; log lines are
// counted, and kept as a real window keeps them when asked to.
#pragma once

#include "core/window_port.h"

#include <algorithm>
#include <string>
#include <vector>

namespace korvath::bench {

class QuietWindow : public core::WindowPort {
public:
    explicit QuietWindow(bool keep_log = false, bool only_matched = true)
        : keep_log_(keep_log), only_matched_(only_matched) {}

    void append_log(std::u16string_view line) override {
        ++log_lines;
        longest_log_line = std::max(longest_log_line, line.size());
        if (keep_log_) {
            log.emplace_back(line);
        }
    }
    void set_progress_position(int) override {}
    int progress_maximum() const override { return maximum; }
    void process_events() override {}
    void show_notice(std::u16string_view) override {}
    void set_commands_enabled(bool) override {}
    std::u16string_view operator_text() const override { return u"Orange Polska S.A."; }
    bool only_matched() const override { return only_matched_; }

    std::vector<std::u16string> log;
    std::size_t log_lines = 0;
    std::size_t longest_log_line = 0;
    int maximum = 100;

private:
    void apply_progress_maximum(int m) override { maximum = m; }

    bool keep_log_;
    bool only_matched_;
};

} // namespace korvath::bench
