// The run log's text: its lines as they come, and where each begins in the whole text. The one
// store of the log: the report saves every line, while the box shows the lines up to the last
// batch it was given (the shown lines), so that a line costs little more than its storing until
// the box next catches up. Offsets count UTF-16 units in the shown lines joined by line feeds.
#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>
#include <compare>
#include <limits>
#include <utility>
#include <vector>

namespace korvath::app {

// An offset or a count as Qt's int-sized interfaces take it, kept within 0..INT_MAX.
inline int to_int(qsizetype value) {
    return static_cast<int>(std::clamp<qsizetype>(value, 0, std::numeric_limits<int>::max()));
}

class LogText {
public:
    // A place in the text: a line and a UTF-16 position within it.
    struct Position {
        qsizetype line = 0;
        qsizetype column = 0;
        friend auto operator<=>(const Position&, const Position&) = default;
    };
    // A start and an end offset in the whole text.
    using Span = std::pair<qsizetype, qsizetype>;

    // Adds a line after the last one, not shown until show_stored().
    void append(const QString& line);
    // Shows every stored line; gives the first line newly shown (line_count() when none is).
    qsizetype show_stored();
    void clear();

    // Every line stored, shown or not: what the report saves.
    const QStringList& stored() const noexcept { return lines_; }
    bool has_unshown() const noexcept { return shown_ < lines_.size(); }

    // The shown lines.
    qsizetype line_count() const noexcept { return shown_; }
    const QString& line(qsizetype index) const { return lines_[index]; }
    // The shown lines joined by line feeds.
    QString plain_text() const;
    qsizetype character_count() const noexcept;
    QString text_between(qsizetype start, qsizetype end) const;
    qsizetype offset_of(Position position) const;
    Position position_at(qsizetype offset) const;
    // The position kept within the shown text.
    Position clamp(Position position) const;
    // A line with the line feed after it (none after the last).
    Span line_span(qsizetype line) const;
    // The word, or the run of spaces or punctuation, around the offset, within its line.
    Span word_span(qsizetype offset) const;
    // The start of the next or the previous word from a place; past a line's edge, the next or
    // the previous line's.
    Position word_step(Position from, int direction) const;

private:
    qsizetype start_of(qsizetype line) const { return starts_[static_cast<std::size_t>(line)]; }

    QStringList lines_;
    // Where each line begins in the whole text.
    std::vector<qsizetype> starts_;
    qsizetype shown_ = 0;
};

} // namespace korvath::app
