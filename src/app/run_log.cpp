/*
 * Stores lines in the view's text at once and has the view show them in batches. Both the lines
 * and the question of whether any are unshown are read back from that text; the only state here is
 * the interval and the time since the last catch-up.
 */
#include "app/run_log.h"

#include "app/log/log_view.h"

namespace korvath::app {

RunLog::RunLog(LogView& view) : view_(view) {
    since_catch_up_.start();
}

void RunLog::append(const QString& line) {
    view_.store_line(line);
    catch_up_if_due();
}

void RunLog::clear() {
    view_.clear();
    since_catch_up_.restart();
}

const QStringList& RunLog::lines() const noexcept {
    return view_.text().stored();
}

bool RunLog::view_behind() const noexcept {
    return view_.text().has_unshown();
}

std::u16string RunLog::text() const {
    std::u16string result;
    for (const QString& line : lines()) {
        result += line.toStdU16String();
        result.append(u"\r\n");
    }
    return result;
}

void RunLog::catch_up() {
    if (view_behind()) {
        // The box takes the batch at once and draws the lines it shows when it next paints.
        view_.show_stored_lines();
        view_.scroll_to_end();
    }
    since_catch_up_.restart();
}

void RunLog::catch_up_if_due() {
    // With an interval of 50 ms, a line added after 30 ms waits and one added after 60 ms shows
    // both.
    if (view_behind() && since_catch_up_.elapsed() >= interval_ms_) {
        catch_up();
    }
}

} // namespace korvath::app
