// The log's lines laid out at the box's width: the layouts of the lines in use, kept in a cache,
// and how many screen rows come before each line, exact where a line was laid out and estimated
// from its length elsewhere, so that a line added costs no layout until it is shown. Looking up
// rows is pure; laying out a line is the one step that corrects the counts, and it tells the
// owner when it does.
#pragma once

#include "app/log/log_text.h"

#include <QFont>
#include <QTextLayout>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace korvath::app {

class LogLayout {
public:
    // A row of a line, the line's rows counted from 0.
    struct Row {
        qsizetype line = 0;
        int row = 0;
    };
    struct LaidLine {
        std::unique_ptr<QTextLayout> layout;
        // The line's rows stacked on whole pixels.
        int height = 0;
    };
    // Told that laying out a line changed its row count from the estimate: the line and its rows.
    using RowsCorrected = std::function<void(qsizetype line, int rows)>;

    explicit LogLayout(const LogText& text);

    void on_rows_corrected(RowsCorrected corrected) { rows_corrected_ = std::move(corrected); }

    // Forgets every layout and estimate, for a new font or width.
    void reset(const QFont& font, int width);
    // Counts the lines from `first` to the text's last shown line, by estimate.
    void count_shown_from(qsizetype first);
    void clear();
    // Drops the kept layouts when there are too many (only between uses of them).
    void trim();

    // The line laid out, from the cache or anew; a new layout's rows replace the estimate.
    LaidLine& lay_out(qsizetype line);
    // Lays out lines from the last one upward until they fill `page` rows, so that the rows at
    // the end of the text are exact.
    void lay_out_last_rows(int page);
    int row_count(qsizetype line) { return lay_out(line).layout->lineCount(); }
    // The row a position is drawn on: at a wrapped row's end it belongs to the row it ends.
    int row_of(LogText::Position position, bool at_row_end);
    // The screen row that holds the offset, as offsets: the row's text, with the line feed after
    // the last row of a line.
    LogText::Span row_span(qsizetype offset, bool at_row_end);

    // Rows before a row, over the whole text; the row at such a count; all the rows.
    qsizetype rows_before(Row row) const {
        return rows_before_[static_cast<std::size_t>(row.line)] + row.row;
    }
    Row row_at(qsizetype rows) const;
    qsizetype total_rows() const noexcept { return rows_before_.back(); }
    int row_height() const noexcept { return row_height_; }
    int width() const noexcept { return width_; }
    const QFont& font() const noexcept { return font_; }

private:
    int estimated_rows(const QString& text) const;

    const LogText& text_;
    // How many rows come before each shown line, and the whole text's rows last.
    std::vector<qsizetype> rows_before_{0};
    std::unordered_map<qsizetype, LaidLine> layouts_;
    RowsCorrected rows_corrected_;
    QFont font_;
    int width_ = 1;
    // Characters of the font's average width that fill a row, for estimates; a row's height.
    qsizetype row_characters_ = 1;
    int row_height_ = 1;
};

} // namespace korvath::app
