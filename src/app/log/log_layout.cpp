/*
 * Holds a running sum of screen rows over the shown lines: each entry starts as an estimate from
 * text length and turns exact once its line is laid out. Finding the row at a given count reads
 * only that table, while a question about rows inside a line goes through lay_out(), which caches
 * the layout, shifts the sums after it and then tells the owner. reset() sets the width and the
 * characters per row that the estimates divide by, so it recounts the lines from the first.
 */
#include "app/log/log_layout.h"

#include <QFontMetricsF>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace korvath::app {

namespace {

// Layouts kept for lines laid out before; past this many, they are dropped and the lines on
// screen laid out again.
constexpr std::size_t kKeptLayouts = 400;

} // namespace

LogLayout::LogLayout(const LogText& text) : text_(text) {}

void LogLayout::reset(const QFont& font, int width) {
    layouts_.clear();
    font_ = font;
    width_ = std::max(1, width);
    const QFontMetricsF metrics(font_);
    row_height_ = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    const qreal average = std::max<qreal>(1, metrics.averageCharWidth());
    // A width of 600 with an average character of 7 gives 85 characters a row; the floor of 1
    // keeps estimated_rows() from dividing by zero.
    row_characters_ = std::max<qsizetype>(1, static_cast<qsizetype>(width_ / average));
    rows_before_.resize(1);
    count_shown_from(0);
}

void LogLayout::count_shown_from(qsizetype first) {
    // Cutting the table to first + 1 entries keeps the sums of earlier lines, corrections
    // included. With {0, 2, 3} and `first` 2, a new one-row line appends 4.
    rows_before_.resize(static_cast<std::size_t>(first) + 1);
    qsizetype rows = rows_before_.back();
    for (qsizetype line = first; line < text_.line_count(); ++line) {
        rows += estimated_rows(text_.line(line));
        rows_before_.push_back(rows);
    }
}

void LogLayout::clear() {
    layouts_.clear();
    rows_before_.assign(1, 0);
}

void LogLayout::trim() {
    if (layouts_.size() > kKeptLayouts) {
        layouts_.clear();
    }
}

// The reference outlives later insertions, because an unordered_map does not move its elements
// when it grows; clearing the cache ends it.
LogLayout::LaidLine& LogLayout::lay_out(qsizetype line) {
    const auto found = layouts_.find(line);
    if (found != layouts_.end()) {
        return found->second;
    }
    LaidLine entry;
    entry.layout = std::make_unique<QTextLayout>(text_.line(line), font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    entry.layout->setTextOption(option);
    entry.layout->setCacheEnabled(true);
    entry.layout->beginLayout();
    // Rows stand on whole pixels, so that row edges and the caret fall on pixel rows.
    int y = 0;
    for (QTextLine row = entry.layout->createLine(); row.isValid();
         row = entry.layout->createLine()) {
        row.setLineWidth(width_);
        row.setPosition(QPointF(0, y));
        y += static_cast<int>(std::ceil(row.height()));
    }
    entry.layout->endLayout();
    entry.height = std::max(1, y);
    // The line's rows as laid out replace their estimate.
    const auto index = static_cast<std::size_t>(line);
    const int rows = entry.layout->lineCount();
    const qsizetype change = rows - (rows_before_[index + 1] - rows_before_[index]);
    LaidLine& laid = layouts_.emplace(line, std::move(entry)).first->second;
    if (change != 0) {
        for (std::size_t i = index + 1; i < rows_before_.size(); ++i) {
            rows_before_[i] += change;
        }
        if (rows_corrected_) {
            rows_corrected_(line, rows);
        }
    }
    return laid;
}

void LogLayout::lay_out_last_rows(int page) {
    int rows = 0;
    for (qsizetype line = text_.line_count() - 1; line >= 0 && rows < page; --line) {
        rows += row_count(line);
    }
}

// At a wrap, one column is both the end of a row and the start of the next. With rows starting at
// columns 0 and 10, column 10 is on row 1, or on row 0 when at_row_end is set.
int LogLayout::row_of(LogText::Position position, bool at_row_end) {
    const QTextLayout& layout = *lay_out(position.line).layout;
    const QTextLine row = layout.lineForTextPosition(static_cast<int>(position.column));
    int number = row.isValid() ? row.lineNumber() : layout.lineCount() - 1;
    if (at_row_end && number > 0 && position.column == layout.lineAt(number).textStart()) {
        --number;
    }
    return number;
}

LogText::Span LogLayout::row_span(qsizetype offset, bool at_row_end) {
    if (text_.line_count() == 0) {
        return {0, 0};
    }
    const LogText::Position at = text_.position_at(offset);
    const QTextLayout& layout = *lay_out(at.line).layout;
    const QTextLine row = layout.lineAt(row_of(at, at_row_end));
    const qsizetype start = text_.offset_of({at.line, 0}) + row.textStart();
    qsizetype end = start + row.textLength();
    if (row.lineNumber() + 1 == layout.lineCount() && at.line + 1 < text_.line_count()) {
        ++end; // the line feed
    }
    return {start, end};
}

LogLayout::Row LogLayout::row_at(qsizetype rows) const {
    if (text_.line_count() == 0) {
        return {};
    }
    rows = std::clamp<qsizetype>(rows, 0, rows_before_.back() - 1);
    const auto after = std::upper_bound(rows_before_.begin(), rows_before_.end() - 1, rows);
    const auto line = static_cast<qsizetype>(after - rows_before_.begin()) - 1;
    return {line, static_cast<int>(rows - rows_before_[static_cast<std::size_t>(line)])};
}

// Rounds up, and counts empty text as one row: at 85 characters a row, 86 characters make 2 rows.
int LogLayout::estimated_rows(const QString& text) const {
    return text.size() <= row_characters_
               ? 1
               : static_cast<int>((text.size() + row_characters_ - 1) / row_characters_);
}

} // namespace korvath::app
