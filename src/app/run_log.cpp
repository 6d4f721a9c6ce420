#include "app/run_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>

namespace korvath::app {

RunLog::RunLog(QPlainTextEdit& view) : view_(view) {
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
        // One append for the whole batch: the box lays out and repaints once.
        view_.appendPlainText(lines_.mid(shown_).join(QLatin1Char('\n')));
        shown_ = lines_.size();
        QScrollBar* bar = view_.verticalScrollBar();
        bar->setValue(bar->maximum());
    }
    since_catch_up_.restart();
}

void RunLog::catch_up_if_due() {
    if (view_behind() && since_catch_up_.elapsed() >= kViewIntervalMs) {
        catch_up();
    }
}

} // namespace korvath::app
