#include "app/run_log.h"

#include "app/log_view.h"

namespace korvath::app {

RunLog::RunLog(LogView& view) : view_(view) {
    since_catch_up_.start();
}

void RunLog::append(const QString& line) {
    lines_.append(line);
    catch_up_if_due();
}

void RunLog::clear() {
    lines_.clear();
    shown_ = 0;
    view_.clear();
    since_catch_up_.restart();
}

std::u16string RunLog::text() const {
    std::u16string result;
    for (const QString& line : lines_) {
        result += line.toStdU16String();
        result.append(u"\r\n");
    }
    return result;
}

void RunLog::catch_up() {
    if (view_behind()) {
        // The box takes the batch at once and draws the lines it shows when it next paints.
        view_.append_lines(lines_.mid(shown_));
        shown_ = lines_.size();
        view_.scroll_to_end();
    }
    since_catch_up_.restart();
}

void RunLog::catch_up_if_due() {
    if (view_behind() && since_catch_up_.elapsed() >= kViewIntervalMs) {
        catch_up();
    }
}

} // namespace korvath::app
