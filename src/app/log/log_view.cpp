// The log box's painting, where each row stands on screen, and the scroll position by rows.
#include "app/log/log_view.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace korvath::app {

// text_, layout_ and caret_ are declared in this order because each is handed to the ones after
// it; reordering the fields would pass on objects not yet built.
LogView::LogView(QWidget* parent)
    : QAbstractScrollArea(parent), layout_(text_), caret_(text_, layout_, *this) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the viewport's width, and so the wrapping, the same when
    // the text outgrows the box.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->installEventFilter(this);
    layout_.on_rows_corrected([this](qsizetype line, int rows) { rows_corrected(line, rows); });
    connect(&caret_, &LogCaret::changed, this, &LogView::caret_changed);
    connect(&caret_, &LogCaret::blinked, this, [this] { viewport()->update(caret_rect()); });
    relayout();
}

LogView::~LogView() = default;

void LogView::show_stored_lines() {
    if (!text_.has_unshown()) {
        return;
    }
    // Done first, while no reference to a laid-out line is held here.
    layout_.trim();
    // Read before show_stored(), as the count covers shown lines only. After "abc", adding "de"
    // reports an insertion at 3 of a line feed and "de".
    const qsizetype inserted_at = text_.character_count();
    layout_.count_shown_from(text_.show_stored());
    caret_.follow_end();
    sync_bar(Pace::kPaced);
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent event(this, to_int(inserted_at),
                                         text_.text_between(inserted_at, text_.character_count()));
        event.setCursorPosition(to_int(caret_.caret_offset()));
        QAccessible::updateAccessibility(&event);
    }
}

void LogView::append_lines(const QStringList& lines) {
    for (const QString& line : lines) {
        text_.append(line);
    }
    show_stored_lines();
}

void LogView::clear() {
    // Copied before the text goes, and only when assistive technology is active, because joining a
    // long log is costly.
    const QString removed = QAccessible::isActive() ? text_.plain_text() : QString();
    text_.clear();
    layout_.clear();
    caret_.reset();
    top_ = {};
    sync_bar();
    viewport()->update();
    if (!removed.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, 0, removed);
        QAccessible::updateAccessibility(&event);
    }
}

void LogView::scroll_to_end() {
    // Makes the row counts at the end exact before scrolling; the total passed next is cut down to
    // the farthest scroll by scroll_to_row().
    layout_.lay_out_last_rows(page_rows());
    scroll_to_row(layout_.total_rows(), Pace::kPaced);
}

void LogView::ensure_caret_visible() {
    show_row(caret_.caret(), caret_.at_row_end());
}

void LogView::ensure_visible(qsizetype offset) {
    show_row(text_.position_at(offset), false);
}

std::optional<LogView::ShownRow> LogView::shown_row(Position position, bool at_row_end) {
    const std::optional<int> top = line_top(position.line);
    if (!top) {
        return std::nullopt;
    }
    const QTextLine row =
        layout_.lay_out(position.line).layout->lineAt(layout_.row_of(position, at_row_end));
    const int row_top = *top + static_cast<int>(row.y());
    // A row partly cut off by an edge still counts as shown; only one wholly outside the viewport
    // gives no value.
    if (row_top + row.height() <= 0 || row_top >= viewport()->height()) {
        return std::nullopt;
    }
    return ShownRow{row, row_top};
}

QRect LogView::character_rect(qsizetype offset) {
    if (text_.line_count() == 0) {
        return {};
    }
    const Position at = text_.position_at(offset);
    const std::optional<ShownRow> shown = shown_row(at, false);
    if (!shown) {
        return {};
    }
    const QTextLine& row = shown->row;
    const int column = static_cast<int>(at.column);
    const qreal x = row.cursorToX(column);
    const bool in_row = column < row.textStart() + row.textLength();
    // The character's far edge, a whole grapheme on; the line feed is as wide as an average
    // character. In right-to-left text the far edge is on the left.
    const qreal next =
        in_row ? row.cursorToX(layout_.lay_out(at.line).layout->nextCursorPosition(column))
               : x + QFontMetricsF(font()).averageCharWidth();
    return QRectF(kMargin + std::min(x, next), shown->top, std::max<qreal>(1, std::abs(next - x)),
                  row.height())
        .toAlignedRect();
}

// Also records the rectangle in placed_caret_, so callers may want it for that effect alone. It is
// empty when the caret's row is off screen, while an empty text puts the caret at the margin.
QRect LogView::caret_rect() {
    const int width = std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
    if (text_.line_count() == 0) {
        placed_caret_ = {kMargin, kMargin, width, layout_.row_height()};
        return placed_caret_;
    }
    const Position caret = caret_.caret();
    const std::optional<ShownRow> shown = shown_row(caret, caret_.at_row_end());
    if (!shown) {
        placed_caret_ = {};
        return placed_caret_;
    }
    const int x = kMargin + static_cast<int>(shown->row.cursorToX(static_cast<int>(caret.column)));
    placed_caret_ = {x, shown->top, width, static_cast<int>(std::ceil(shown->row.height()))};
    return placed_caret_;
}

qsizetype LogView::offset_at(QPoint point) {
    return text_.offset_of(position_at_point(point));
}

int LogView::text_width() const {
    return std::max(1, viewport()->width() - 2 * kMargin);
}

int LogView::page_rows() const {
    // A viewport 208 high with rows of 16 holds (208 - 8) / 16 = 12 whole rows; the floor of 1
    // keeps paging and scrolling moving in a tiny box.
    return std::max(1, (viewport()->height() - 2 * kMargin) / layout_.row_height());
}

void LogView::relayout() {
    layout_.reset(font(), text_width());
    // The old row number may not exist at the new width, so the view keeps its top line but
    // returns to that line's first row.
    top_.row = 0;
    sync_bar();
    viewport()->update();
}

// Called from within lay_out(), so a plain lookup of a line can change top_. If row 3 was on top
// and the line turns out to have 2 rows, the top becomes row 1.
void LogView::rows_corrected(qsizetype line, int rows) {
    if (line == top_.line) {
        top_.row = std::min(top_.row, rows - 1);
    }
    sync_bar(Pace::kPaced);
    viewport()->update();
}

qsizetype LogView::last_top() const {
    // With 100 rows and a page of 12, the farthest top is 88; text shorter than a page gives 0.
    return std::max<qsizetype>(0, layout_.total_rows() - page_rows());
}

void LogView::scroll_to_row(qsizetype rows, Pace pace) {
    top_ = layout_.row_at(std::clamp<qsizetype>(rows, 0, last_top()));
    sync_bar(pace);
    viewport()->update();
}

void LogView::sync_bar(Pace pace) {
    const qsizetype last = last_top();
    // Fewer rows or a taller box can leave the top beyond the farthest scroll, so it is pulled
    // back before the bar is told.
    if (layout_.rows_before(top_) > last) {
        top_ = layout_.row_at(last);
    }
    // Changing the range or the value can call scrollContentsBy(), which would otherwise reset
    // top_ from a bar that is only half updated. The old value comes back on every return, so
    // nested calls stay quiet too.
    const QScopedValueRollback<bool> quiet(scrolling_, true);
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(page_rows());
    bar->setRange(0, to_int(last));
    // The range is always told; only the thumb waits while lines come.
    if (pace == Pace::kPaced && bar_follow_ms_ > 0) {
        // The first paced call moves the thumb and starts the timer. Calls made while it runs
        // update the range but leave the thumb, marking it as behind for catch_up_bar().
        if (bar_follow_.isActive()) {
            bar_behind_ = true;
            return;
        }
        bar_follow_.start(bar_follow_ms_, this);
    }
    bar_behind_ = false;
    bar->setValue(to_int(layout_.rows_before(top_)));
}

void LogView::catch_up_bar() {
    if (bar_behind_) {
        sync_bar(Pace::kNow);
    }
}

void LogView::show_row(Position position, bool at_row_end) {
    if (text_.line_count() == 0) {
        return;
    }
    position = text_.clamp(position);
    const qsizetype row =
        layout_.rows_before({position.line, layout_.row_of(position, at_row_end)});
    // Read after row_of(), which may lay out a line and shift the sums, so that both counts come
    // from the same table.
    const qsizetype top = layout_.rows_before(top_);
    if (row < top) {
        scroll_to_row(row);
    } else if (row >= top + page_rows()) {
        // Puts the row last on the page: row 20 with a page of 12 makes row 9 the top, showing 9
        // to 20.
        scroll_to_row(row - page_rows() + 1);
    }
}

std::optional<int> LogView::line_top(qsizetype line) {
    if (line < top_.line || line >= text_.line_count()) {
        return std::nullopt;
    }
    // Laid out first: that may correct the top row's number.
    const QTextLayout& first = *layout_.lay_out(top_.line).layout;
    // The line's own top lies above the viewport when its first rows are scrolled off: a top row
    // standing 32 pixels down its line gives 4 - 32 = -28.
    int y = kMargin - static_cast<int>(first.lineAt(top_.row).y());
    for (qsizetype i = top_.line; i < line; ++i) {
        y += layout_.lay_out(i).height;
        // Stopping at the bottom edge spares laying out the lines between the box and a line far
        // below it.
        if (y >= viewport()->height()) {
            return std::nullopt;
        }
    }
    return y;
}

LogView::Position LogView::position_at_point(QPoint point, bool* at_row_end) {
    if (text_.line_count() == 0) {
        return {};
    }
    qsizetype line = top_.line;
    // The top line has a value whenever there is text, so it is read without a check. The call may
    // also lower top_.row, which is why it comes before the row is used below.
    int y = *line_top(line);
    while (line + 1 < text_.line_count() && point.y() >= y + layout_.lay_out(line).height) {
        y += layout_.lay_out(line).height;
        ++line;
    }
    const QTextLayout& layout = *layout_.lay_out(line).layout;
    // Rows of the top line scrolled off above are not under any point.
    const int first = line == top_.line ? top_.row : 0;
    // A point below all the text keeps this default, the last row of the last line.
    int number = layout.lineCount() - 1;
    for (int i = first; i < layout.lineCount(); ++i) {
        const QTextLine candidate = layout.lineAt(i);
        if (point.y() - y < candidate.y() + candidate.height()) {
            number = i;
            break;
        }
    }
    const QTextLine row = layout.lineAt(number);
    const int column = row.xToCursor(point.x() - kMargin);
    // The column alone cannot tell a wrapped row's end from the next row's start, so the caller is
    // told which was meant. A line's last row never sets it, as no row follows.
    if (at_row_end != nullptr) {
        *at_row_end =
            column == row.textStart() + row.textLength() && number + 1 < layout.lineCount();
    }
    return {line, column};
}

void LogView::caret_changed() {
    ensure_caret_visible();
    // Called to refresh placed_caret_ without waiting for a paint, and after the scroll above,
    // which can move the caret on screen.
    caret_rect();
    viewport()->update();
}

void LogView::paint_selected_line_feed(QPainter& painter, const QTextLayout& layout, int top) {
    // The line feed of a selected line is shown as a selected space after it.
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    const QRectF gap(kMargin + last.naturalTextWidth(), top + last.y(),
                     QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')), last.height());
    painter.fillRect(gap, palette().brush(QPalette::Highlight));
}

void LogView::paintEvent(QPaintEvent* event) {
    // Dropped before any layout is fetched, since the loop below holds references into the cache.
    layout_.trim();
    QPainter painter(viewport());
    const QPalette& colours = palette();
    if (text_.line_count() > 0) {
        painter.setPen(colours.color(QPalette::Text));
        // Places compare by line and then by column, so this orders the selection whichever way it
        // was made.
        const Position from = std::min(caret_.anchor(), caret_.caret());
        const Position to = std::max(caret_.anchor(), caret_.caret());
        // QRect's bottom() is the last pixel row inside the rectangle, hence the 1 added to get an
        // exclusive limit.
        const int bottom = std::min(viewport()->height(), event->rect().bottom() + 1);
        int y = *line_top(top_.line);
        for (qsizetype line = top_.line; line < text_.line_count() && y < bottom; ++line) {
            LogLayout::LaidLine& laid = layout_.lay_out(line);
            // Lines above the area to repaint are still laid out, because their heights place the
            // lines below.
            if (y + laid.height > event->rect().top()) {
                QList<QTextLayout::FormatRange> selected;
                if (from != to && line >= from.line && line <= to.line) {
                    QTextLayout::FormatRange range;
                    range.start = line == from.line ? static_cast<int>(from.column) : 0;
                    const qsizetype end = line == to.line ? to.column : text_.line(line).size();
                    range.length = static_cast<int>(end - range.start);
                    range.format.setBackground(colours.brush(QPalette::Highlight));
                    range.format.setForeground(colours.brush(QPalette::HighlightedText));
                    selected.append(range);
                    if (line < to.line) {
                        paint_selected_line_feed(painter, *laid.layout, y);
                    }
                }
                laid.layout->draw(&painter, QPointF(kMargin, y), selected);
            }
            y += laid.height;
        }
    }
    if (hasFocus()) {
        // Placed while focused even when blinked off: the input method's query reads it.
        const QRect caret = caret_rect();
        if (caret_.shown()) {
            painter.fillRect(caret, colours.color(QPalette::Text));
        }
    }
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Read before relayout(), which recounts the rows and so changes the bar's range and value.
    const bool at_end = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    relayout();
    if (at_end) {
        scroll_to_end();
    }
}

void LogView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    if (!scrolling_) {
        // The bar's value is a count of rows, so row_at() turns it back into a line and a row
        // within it. When the view moves the bar itself, top_ is already set and is left alone.
        top_ = layout_.row_at(verticalScrollBar()->value());
    }
    viewport()->update();
}

} // namespace korvath::app
