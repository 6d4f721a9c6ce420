#include "app/run_window.h"

#include "app/box_presenter.h"
#include "app/log/log_view.h"
#include "app/run_log.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QWidget>
#include <algorithm>

namespace korvath::app {

namespace {

QString qt_text(std::u16string_view text) {
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

} // namespace

RunWindow::RunWindow(const RunControls& controls) : controls_(controls) {
    controls_.log.set_catch_up_interval(kLogCatchUpMs);
    controls_.log_view.set_bar_follow_interval(kBarFollowMs);
    controls_.progress.setRange(0, progress_maximum_);
    controls_.progress.setValue(progress_position_);
    progress_pacer_.setSingleShot(true);
    progress_pacer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&progress_pacer_, &QTimer::timeout, &progress_pacer_,
                     [this] { show_progress(true); });
}

void RunWindow::run_handler(const std::function<void()>& handler) {
    // Errors are caught here rather than left to cross the toolkit's own frames on their way
    // to the application object, which is not safe.
    std::exception_ptr error;
    ++running_handlers_;
    try {
        handler();
    } catch (...) {
        error = std::current_exception();
    }
    --running_handlers_;
    controls_.log.catch_up();
    if (error) {
        show_error(error);
    }
    if (running_handlers_ == 0 && close_requested_) {
        close_requested_ = false;
        controls_.window.close();
    }
}

void RunWindow::show_error(const std::exception_ptr& error) {
    controls_.log.catch_up();
    error_display(error, &controls_.window);
}

bool RunWindow::may_close() {
    if (running_handlers_ > 0) {
        // The running handler finishes first; the window stays up and working meanwhile.
        close_requested_ = true;
        return false;
    }
    return true;
}

void RunWindow::append_log(std::u16string_view line) {
    controls_.log.append(qt_text(line));
}

void RunWindow::set_progress_position(int position) {
    progress_position_ = position;
    show_progress();
}

void RunWindow::apply_progress_maximum(int maximum) {
    progress_maximum_ = maximum;
    QProgressBar& bar = controls_.progress;
    // A range of 0..0 would make the bar a busy indicator; an empty bar is what it means.
    const int range = std::max(maximum, 1);
    // Within the new range first: a value beyond it would be dropped by the bar unannounced.
    if (bar.value() > range) {
        bar.setValue(std::min(progress_position_, range));
    }
    bar.setRange(0, range);
    shown_progress_ = -1;
    show_progress(true);
}

int RunWindow::progress_maximum() const {
    return progress_maximum_;
}

void RunWindow::show_progress(bool now) {
    const int position = std::clamp(progress_position_, 0, progress_maximum_);
    const int step = progress_maximum_ > 0 ? static_cast<int>(static_cast<long long>(position) *
                                                              kProgressSteps / progress_maximum_)
                                           : 0;
    if (step == shown_progress_) {
        return;
    }
    // An emptied bar and a full one are shown at once: a run's start and its end.
    const bool end = position == 0 || position == progress_maximum_;
    // A position held back is shown by the pacer, which reads the latest one when it fires.
    if (!now && !end && progress_pacer_.isActive()) {
        return;
    }
    const bool due = now || end || !since_progress_shown_.isValid() ||
                     since_progress_shown_.elapsed() >= kProgressIntervalMs;
    if (!due) {
        if (!progress_pacer_.isActive()) {
            progress_pacer_.start(static_cast<int>(
                std::max<qint64>(0, kProgressIntervalMs - since_progress_shown_.elapsed())));
        }
        return;
    }
    progress_pacer_.stop();
    shown_progress_ = step;
    if (controls_.progress.value() != position) {
        controls_.progress.setValue(position);
        since_progress_shown_.start();
    }
}

void RunWindow::process_events() {
    // The next plan line's call serves what arrives within the interval.
    if (since_events_.isValid() && since_events_.nsecsElapsed() < kEventIntervalNs) {
        return;
    }
    controls_.log.catch_up_if_due();
    QCoreApplication::processEvents();
    since_events_.start();
}

void RunWindow::show_notice(std::u16string_view text) {
    controls_.log.catch_up();
    if (close_requested_) {
        // The program is closing: the box would close again at once.
        return;
    }
    box_presenter().notice(&controls_.window, qt_text(text));
}

void RunWindow::set_commands_enabled(bool enabled) {
    QWidget* const generate = &controls_.generate;
    QWidget* const save = &controls_.save;
    if (!enabled) {
        // Disabling the focused command moves the focus on along the chain; the user's place is
        // kept to be given back.
        QWidget* focused = controls_.window.focusWidget();
        const bool command = focused == generate || focused == save;
        focus_to_return_ = command && focused->isEnabled() ? focused : nullptr;
    }
    generate->setEnabled(enabled);
    save->setEnabled(enabled);
    if (!enabled) {
        focus_fell_to_ = controls_.window.focusWidget();
    } else if (focus_to_return_ != nullptr) {
        // Only while the focus is still where it fell: a place the user chose meanwhile stays.
        if (controls_.window.focusWidget() == focus_fell_to_) {
            focus_to_return_->setFocus(Qt::OtherFocusReason);
        }
        focus_to_return_ = nullptr;
    }
}

std::u16string_view RunWindow::operator_text() const {
    const QString text = controls_.operators.currentText();
    operator_text_.assign(reinterpret_cast<const char16_t*>(text.constData()),
                          static_cast<std::size_t>(text.size()));
    return operator_text_;
}

bool RunWindow::only_matched() const {
    return controls_.only_matched.isChecked();
}

} // namespace korvath::app
