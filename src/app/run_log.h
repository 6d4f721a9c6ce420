// The run log: its lines are exact the moment they are added, while the text box that shows them
// catches up in batches, since repainting the box after every line would cost more than the
// work being logged. The lines are kept once, in the box's text (LogText), shown or not.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <string>

namespace korvath::app {

class LogView;

class RunLog {
public:
    explicit RunLog(LogView& view);

    // The longest the view lags behind the lines while events are being processed; 0, the
    // default, shows every line as it comes.
    void set_catch_up_interval(qint64 ms) noexcept { interval_ms_ = ms; }

    // Adds the line after the last one; the view follows at once when it last caught up long
    // enough ago.
    void append(const QString& line);
    void clear();

    const QStringList& lines() const noexcept;
    // The whole log, every line followed by CR LF.
    std::u16string text() const;

    // Brings the view up to date, scrolled to the last line.
    void catch_up();
    // Catches up only when the lines have waited long enough.
    void catch_up_if_due();
    bool view_behind() const noexcept;

private:
    LogView& view_;
    QElapsedTimer since_catch_up_;
    qint64 interval_ms_ = 0;
};

} // namespace korvath::app
