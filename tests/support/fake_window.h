// A window stand-in for core tests: records what the core told it, answers with set values.
#pragma once

#include "core/window_port.h"

#include <functional>
#include <string>
#include <vector>

namespace korvath::testing {

class FakeWindow : public core::WindowPort {
public:
    void append_log(std::u16string_view line) override { log.emplace_back(line); }

    void set_progress_position(int position) override {
        progress_position = position;
        positions.push_back(position);
    }
    int progress_maximum() const override { return progress_max; }

    void process_events() override {
        ++events_processed;
        if (on_events) {
            on_events();
        }
    }
    void show_notice(std::u16string_view text) override { notices.emplace_back(text); }
    void set_commands_enabled(bool enabled) override { commands.push_back(enabled); }
    std::u16string_view operator_text() const override { return operator_name; }
    bool only_matched() const override { return only_matched_flag; }

    std::vector<std::u16string> log;
    std::vector<std::u16string> notices;
    std::vector<int> positions;
    std::vector<bool> commands;
    int progress_position = 0;
    int progress_max = 100;
    int events_processed = 0;
    std::u16string operator_name = u"Orange Polska S.A.";
    bool only_matched_flag = true;
    // Runs at every process_events, e.g. to change the operator text during a run.
    std::function<void()> on_events;

private:
    void apply_progress_maximum(int maximum) override { progress_max = maximum; }
};

} // namespace korvath::testing
