// The main window's side of a run: what the core asks of the window (core::WindowPort) over the
// window's controls, the handlers run so that errors and a close request wait for their end, the
// focus kept across a run, and how often the screen catches up with the work.
#pragma once

#include "core/window_port.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QProgressBar;
class QWidget;

namespace korvath::app {

class LogView;
class RunLog;

// The controls a run reports to and reads from, all the main window's.
struct RunControls {
    QWidget& window;
    RunLog& log;
    LogView& log_view;
    QProgressBar& progress;
    QAbstractButton& generate;
    QAbstractButton& save;
    QComboBox& operators;
    QCheckBox& only_matched;
};

class RunWindow final : public core::WindowPort {
public:
    // How often the screen catches up with a run, each pace for a reason of its own:
    //
    // The log view takes the lines in batches at most this often while events are processed
    // (and always before a box opens and before the window waits for the user): brought up to
    // date after every line, nearly all of a run's cost would be repainting the box.
    static constexpr qint64 kLogCatchUpMs = 50;
    // The log's scroll bar follows the lines at most this often. Each move of its thumb is an
    // accessibility event; one for every batch flooded screen readers' queues in long runs.
    static constexpr int kBarFollowMs = 250;
    // The progress bar is told of a new position at most this often, so that a screen reader that
    // announces its changes, and the user who listens, keep pace (the ends of the range are shown
    // at once). Ten a second kept Orca's queue full in long runs.
    static constexpr int kProgressIntervalMs = 500;
    // The event queue is looked at most this often. A look costs a few microseconds even when the
    // queue is empty, and a run asks after each of hundreds of thousands of plan lines; within a
    // millisecond of the last look nothing a user did can be waiting long.
    static constexpr qint64 kEventIntervalNs = 1'000'000;
    // The fill moves in hundredths of the range: a step is visible, and it is the percentage that
    // screen readers speak.
    static constexpr int kProgressSteps = 100;

    // Sets the log's and its scroll bar's paces; the bar starts empty, of 0..100.
    explicit RunWindow(const RunControls& controls);

    // Runs one event handler: a close that arrives meanwhile waits for it, an error that leaves
    // it goes to the error display, and the log view is brought up to date before the window
    // waits for the user again.
    void run_handler(const std::function<void()>& handler);
    // The error display over the window, once the log view is up to date.
    void show_error(const std::exception_ptr& error);
    // Whether the window may close now. While a handler runs it may not: the close is remembered
    // and made once the last handler has ended.
    bool may_close();

    int progress_position() const noexcept { return progress_position_; }

    void append_log(std::u16string_view line) override;
    void set_progress_position(int position) override;
    int progress_maximum() const override;
    void process_events() override;
    void show_notice(std::u16string_view text) override;
    void set_commands_enabled(bool enabled) override;
    std::u16string_view operator_text() const override;
    bool only_matched() const override;

private:
    void apply_progress_maximum(int maximum) override;
    // Tells the bar of the position when its fill moves a step and the last change is old
    // enough; otherwise the pacer tells it later. `now` tells it at once.
    void show_progress(bool now = false);

    RunControls controls_;
    int progress_maximum_ = 100;
    int progress_position_ = 0;
    int shown_progress_ = 0; // the bar's fill in steps, as last shown
    QElapsedTimer since_progress_shown_;
    QTimer progress_pacer_; // shows a position held back for the interval
    // The command that had the focus when the commands were disabled, and where the focus went.
    QPointer<QWidget> focus_to_return_;
    QPointer<QWidget> focus_fell_to_;
    int running_handlers_ = 0;
    QElapsedTimer since_events_; // since the event queue was last looked at
    bool close_requested_ = false;
    // The operator text as last read, kept so that its room is reused from read to read.
    mutable std::u16string operator_text_;
};

} // namespace korvath::app
