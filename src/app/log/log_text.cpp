/*
 * Stores lines beside a table of their start offsets and converts between whole-text offsets and
 * line and column places. Appending extends both lists at once, but the conversions stop at the
 * shown count, so stored lines stay out of them until show_stored() raises it. Ranges of text and
 * words are found by turning offsets into places first, then working within the lines.
 */
#include "app/log/log_text.h"

#include <QTextBoundaryFinder>

namespace korvath::app {

void LogText::append(const QString& line) {
    // The extra 1 is the line feed between lines: after "abc" at 0, the next line starts at 4.
    starts_.push_back(lines_.isEmpty() ? 0 : starts_.back() + lines_.constLast().size() + 1);
    lines_.append(line);
}

qsizetype LogText::show_stored() {
    const qsizetype first = shown_;
    shown_ = lines_.size();
    return first;
}

void LogText::clear() {
    lines_.clear();
    starts_.clear();
    shown_ = 0;
}

QString LogText::plain_text() const {
    return text_between(0, character_count());
}

qsizetype LogText::character_count() const noexcept {
    // No line feed is counted after the last shown line, so "abc" and "de" make 4 + 2 = 6.
    return shown_ == 0 ? 0 : start_of(shown_ - 1) + lines_[shown_ - 1].size();
}

qsizetype LogText::offset_of(Position position) const {
    if (shown_ == 0) {
        return 0;
    }
    return start_of(position.line) + position.column;
}

LogText::Position LogText::position_at(qsizetype offset) const {
    if (shown_ == 0) {
        return {};
    }
    offset = std::clamp<qsizetype>(offset, 0, character_count());
    const auto begin = starts_.begin();
    const auto after = std::upper_bound(begin, begin + shown_, offset);
    const auto line = static_cast<qsizetype>(after - begin) - 1;
    return clamp({line, offset - start_of(line)});
}

LogText::Position LogText::clamp(Position position) const {
    if (shown_ == 0) {
        return {};
    }
    position.line = std::clamp<qsizetype>(position.line, 0, shown_ - 1);
    position.column = std::clamp<qsizetype>(position.column, 0, lines_[position.line].size());
    return position;
}

QString LogText::text_between(qsizetype start, qsizetype end) const {
    const Position from = position_at(std::min(start, end));
    const Position to = position_at(std::max(start, end));
    if (shown_ == 0 || from == to) {
        return {};
    }
    if (from.line == to.line) {
        return lines_[from.line].mid(from.column, to.column - from.column);
    }
    QString text = lines_[from.line].mid(from.column);
    for (qsizetype line = from.line + 1; line < to.line; ++line) {
        text += QLatin1Char('\n');
        text += lines_[line];
    }
    text += QLatin1Char('\n');
    text += QStringView(lines_[to.line]).left(to.column);
    return text;
}

LogText::Span LogText::line_span(qsizetype line) const {
    return {start_of(line),
            line + 1 < shown_ ? start_of(line + 1) : start_of(line) + lines_[line].size()};
}

// An offset on a boundary takes the unit to its right. In "run fast", columns 4 and 5 both give 4
// to 8; at the line's end there is no next boundary, so the end falls back to the text's size.
LogText::Span LogText::word_span(qsizetype offset) const {
    if (shown_ == 0) {
        return {0, 0};
    }
    const Position at = position_at(offset);
    const QString& text = lines_[at.line];
    const qsizetype base = start_of(at.line);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(at.column);
    const qsizetype start = finder.isAtBoundary() ? at.column : finder.toPreviousBoundary();
    // Looking backward may have moved the finder, so it is put back before looking forward.
    finder.setPosition(at.column);
    const qsizetype end = finder.toNextBoundary();
    return {base + std::max<qsizetype>(0, start), base + (end < 0 ? text.size() : end)};
}

// `from` must be a place in a shown line, as its text is read without a check.
LogText::Position LogText::word_step(Position from, int direction) const {
    const QString& text = lines_[from.line];
    if (direction > 0 && from.column >= text.size()) {
        return from.line + 1 < shown_ ? Position{from.line + 1, 0} : from;
    }
    if (direction < 0 && from.column == 0) {
        return from.line > 0 ? Position{from.line - 1, lines_[from.line - 1].size()} : from;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(from.column);
    for (;;) {
        const qsizetype at = direction > 0 ? finder.toNextBoundary() : finder.toPreviousBoundary();
        if (at <= 0 || at >= text.size()) {
            return {from.line, at <= 0 ? 0 : text.size()};
        }
        // Boundaries that only end a word are passed over: from column 0 of "run fast", the step
        // skips 3 and stops at 4.
        if (finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem)) {
            return {from.line, at};
        }
    }
}

} // namespace korvath::app
