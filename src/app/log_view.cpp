/*
 * Shows lines of text, wrapped to the view's width, with a caret, a selection, copying and events
 * for screen readers. Beside the lines run two tables: where each line starts as a character
 * offset, and how many rows come before it. Row counts begin as estimates and become exact when
 * laid() lays a line out, so even a query can shift row numbers and the scroll bar. Keys and mouse
 * points become positions that end in set_selection(), while scrolling goes through
 * scroll_to_row() and sync_bar(), which keep the top row and the bar in step.
 */
#include "app/log_view.h"

#include "app/log_view_accessible.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace korvath::app {

namespace {

// Layouts kept for lines laid out before; past this many, they are dropped and the lines on
// screen laid out again.
constexpr std::size_t kKeptLayouts = 400;
// How often a drag held past the top or bottom edge scrolls on.
constexpr int kDragScrollMs = 50;

// Qt's scroll bars and accessibility events take int, while the text is counted in qsizetype.
// Values out of range stop at 0 or the largest int instead of wrapping round.
int to_int(qsizetype value) {
    return static_cast<int>(std::clamp<qsizetype>(value, 0, std::numeric_limits<int>::max()));
}

} // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
    install_log_view_accessible();
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    // The filter sees the bar's events before the bar does, which lets eventFilter() move a
    // lagging thumb first.
    verticalScrollBar()->installEventFilter(this);
    // The table has one entry more than there are lines: entry i is the rows before line i, and
    // the last is the total. This leading 0 must stand before relayout() runs, as it reads the
    // last entry even with no lines.
    rows_before_.push_back(0);
    relayout();
}

LogView::~LogView() = default;

void LogView::append_lines(const QStringList& lines) {
    if (lines.isEmpty()) {
        return;
    }
    trim_layouts();
    const qsizetype inserted_at = character_count();
    // Offsets count one line feed between lines. With "ab" and "cde" the starts are 0 and 3 and
    // the text has 6 characters, so the next line starts at 7.
    qsizetype next = starts_.empty() ? 0 : inserted_at + 1;
    qsizetype rows = rows_before_.back();
    for (const QString& line : lines) {
        starts_.push_back(next);
        next += line.size() + 1;
        // Nothing is laid out here, which keeps large batches cheap. laid() puts the exact count
        // in place once the line is needed.
        rows += estimated_rows(line);
        rows_before_.push_back(rows);
    }
    // Read before the lines are added, because afterwards the list is no longer empty.
    const bool first = lines_.isEmpty();
    // The caret follows the newest line, as an edit box's does when text is added at its end,
    // unless the user holds a selection.
    const bool follow = !has_selection();
    lines_.append(lines);
    if (follow) {
        // Only the caret moves to the end. The view stays where it is until scroll_to_end() or
        // another scroll is asked for.
        caret_ = anchor_ = {line_count() - 1, lines_.back().size()};
        caret_at_row_end_ = false;
    }
    sync_bar(Pace::kPaced);
    viewport()->update();
    if (QAccessible::isActive()) {
        QString inserted = lines.join(QLatin1Char('\n'));
        // The line feed that parts the old text from the new belongs to the insertion. Adding "cd"
        // to "ab" reports "\ncd" at offset 2, three characters, which brings the count to 5.
        if (!first) {
            inserted.prepend(QLatin1Char('\n'));
        }
        QAccessibleTextInsertEvent event(this, to_int(inserted_at), inserted);
        event.setCursorPosition(to_int(caret_offset()));
        QAccessible::updateAccessibility(&event);
    }
}

void LogView::clear() {
    // The text is taken before it goes, since the removal event must carry it. It is joined only
    // when an accessibility client listens, as that copies the whole log.
    const QString removed = QAccessible::isActive() ? plain_text() : QString();
    lines_.clear();
    starts_.clear();
    rows_before_.assign(1, 0);
    anchor_ = caret_ = {};
    caret_at_row_end_ = false;
    top_ = {};
    // Layouts are found by line number, so one left here would be drawn for the new line that gets
    // the same number.
    layouts_.clear();
    sync_bar();
    viewport()->update();
    if (!removed.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, 0, removed);
        QAccessible::updateAccessibility(&event);
    }
}

QString LogView::plain_text() const {
    return lines_.join(QLatin1Char('\n'));
}

qsizetype LogView::character_count() const noexcept {
    return starts_.empty() ? 0 : starts_.back() + lines_.back().size();
}

qsizetype LogView::offset_of(Position position) const {
    if (starts_.empty()) {
        return 0;
    }
    // The position must lie within the text: neither line nor column is checked here.
    return starts_[static_cast<std::size_t>(position.line)] + position.column;
}

LogView::Position LogView::position_at(qsizetype offset) const {
    if (starts_.empty()) {
        return {};
    }
    offset = std::clamp<qsizetype>(offset, 0, character_count());
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    const auto line = static_cast<qsizetype>(after - starts_.begin()) - 1;
    return clamp({line, offset - starts_[static_cast<std::size_t>(line)]});
}

// The two ends may come in either order and are held within the text. For "ab" and "cde", offsets
// 1 and 5 give "b\ncd".
QString LogView::text_between(qsizetype start, qsizetype end) const {
    const Position from = position_at(std::min(start, end));
    const Position to = position_at(std::max(start, end));
    if (starts_.empty() || from == to) {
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

QString LogView::selected_text() const {
    return text_between(anchor_offset(), caret_offset());
}

void LogView::select(qsizetype anchor, qsizetype caret) {
    set_selection(position_at(anchor), position_at(caret));
}

// The caret ends up at the text's end, so the view scrolls there too. Unlike select(), this also
// publishes the selection.
void LogView::select_all() {
    select(0, character_count());
    publish_selection();
}

void LogView::copy() const {
    // With nothing selected, the clipboard keeps what it held.
    if (has_selection()) {
        QGuiApplication::clipboard()->setText(selected_text());
    }
}

void LogView::scroll_to_end() {
    // The last page must be laid out before the scroll. On estimates alone the total could be off,
    // and the view would stop short of the end or past it.
    settle_end();
    scroll_to_row(rows_before_.back(), Pace::kPaced);
}

void LogView::ensure_caret_visible() {
    show_row(caret_, caret_at_row_end_);
}

void LogView::ensure_visible(qsizetype offset) {
    show_row(position_at(offset), false);
}

// Lays the line out if needed, so calling this can change rows_before_ and top_.
int LogView::row_count(qsizetype line) {
    return laid(line).layout->lineCount();
}

LogView::Span LogView::row_span(qsizetype offset) {
    if (line_count() == 0) {
        return {0, 0};
    }
    const Position at = position_at(offset);
    const QTextLayout& layout = *laid(at.line).layout;
    // Where a line wraps, one offset is both the end of a row and the start of the next. The
    // caret's own flag settles it for the caret's offset; any other offset counts as the start of
    // the later row.
    const QTextLine row = layout.lineAt(row_of(at, offset == caret_offset() && caret_at_row_end_));
    const qsizetype start = starts_[static_cast<std::size_t>(at.line)] + row.textStart();
    qsizetype end = start + row.textLength();
    if (row.lineNumber() + 1 == layout.lineCount() && at.line + 1 < line_count()) {
        ++end; // the line feed
    }
    return {start, end};
}

LogView::Span LogView::word_span(qsizetype offset) const {
    if (line_count() == 0) {
        return {0, 0};
    }
    const Position at = position_at(offset);
    const QString& text = lines_[at.line];
    const qsizetype base = starts_[static_cast<std::size_t>(at.line)];
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(at.column);
    const qsizetype start = finder.isAtBoundary() ? at.column : finder.toPreviousBoundary();
    // The search for the start may have moved the finder, so it is set back before it looks for
    // the end.
    finder.setPosition(at.column);
    const qsizetype end = finder.toNextBoundary();
    // The finder gives -1 when there is no boundary further on; the line's own start or end then
    // stands in.
    return {base + std::max<qsizetype>(0, start), base + (end < 0 ? text.size() : end)};
}

// Gives nothing when the row lies wholly outside the viewport; one cut by an edge still counts as
// shown. The returned row is a handle into the cached layout, so it must be used before the
// layouts are dropped.
std::optional<LogView::ShownRow> LogView::shown_row(Position position, bool at_row_end) {
    const std::optional<int> top = line_top(position.line);
    if (!top) {
        return std::nullopt;
    }
    const QTextLine row = laid(position.line).layout->lineAt(row_of(position, at_row_end));
    const int row_top = *top + static_cast<int>(row.y());
    if (row_top + row.height() <= 0 || row_top >= viewport()->height()) {
        return std::nullopt;
    }
    return ShownRow{row, row_top};
}

QRect LogView::character_rect(qsizetype offset) {
    if (line_count() == 0) {
        return {};
    }
    const Position at = position_at(offset);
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
    const qreal next = in_row ? row.cursorToX(laid(at.line).layout->nextCursorPosition(column))
                              : x + QFontMetricsF(font()).averageCharWidth();
    // Taking the smaller edge and the absolute distance makes this work in both writing
    // directions. The width is at least 1, so a character without any still has a rectangle.
    return QRectF(kMargin + std::min(x, next), shown->top, std::max<qreal>(1, std::abs(next - x)),
                  row.height())
        .toAlignedRect();
}

// An empty text still has a caret, one row high at the margin. A caret scrolled out of sight gives
// an empty rectangle, which painting and the menu both rely on.
QRect LogView::caret_rect() {
    const int width = std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
    if (line_count() == 0) {
        return {kMargin, kMargin, width, row_height_};
    }
    const std::optional<ShownRow> shown = shown_row(caret_, caret_at_row_end_);
    if (!shown) {
        return {};
    }
    const int x = kMargin + static_cast<int>(shown->row.cursorToX(static_cast<int>(caret_.column)));
    return {x, shown->top, width, static_cast<int>(std::ceil(shown->row.height()))};
}

qsizetype LogView::offset_at(QPoint point) {
    return offset_of(position_at_point(point));
}

// The caller must delete the menu, or it lives as long as the view. What is enabled is settled
// here, so each opening needs a new menu. The text after the tab only shows the keys in the
// shortcut column; keyPressEvent() does the work.
QMenu* LogView::create_context_menu() {
    auto* menu = new QMenu(this);
    QAction* copy_action =
        menu->addAction(QStringLiteral("&Skopiuj") + QLatin1Char('\t') +
                            QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText),
                        this, &LogView::copy);
    copy_action->setEnabled(has_selection());
    menu->addSeparator();
    QAction* all_action = menu->addAction(
        QStringLiteral("Zaznacz &wszystko") + QLatin1Char('\t') +
            QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText),
        this, &LogView::select_all);
    all_action->setEnabled(line_count() > 0);
    return menu;
}

// Returns the line's layout from the cache or makes it. Making it may correct the row table, the
// top row and the scroll bar, so row numbers read before the call can be out of date after it.
LogView::Laid& LogView::laid(qsizetype line) {
    const int width = text_width();
    // Every kept layout was wrapped to the old width, so a new width drops them all, along with
    // any reference to them.
    if (width != laid_width_) {
        layouts_.clear();
        laid_width_ = width;
    }
    const auto found = layouts_.find(line);
    if (found != layouts_.end()) {
        return found->second;
    }
    Laid entry;
    entry.layout = std::make_unique<QTextLayout>(lines_[line], font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    entry.layout->setTextOption(option);
    entry.layout->setCacheEnabled(true);
    entry.layout->beginLayout();
    // Rows stand on whole pixels, so that row edges and the caret fall on pixel rows.
    int y = 0;
    // A row's height is known only after its width is set, so each row is finished before the next
    // is placed below it.
    for (QTextLine row = entry.layout->createLine(); row.isValid();
         row = entry.layout->createLine()) {
        row.setLineWidth(width);
        row.setPosition(QPointF(0, y));
        y += static_cast<int>(std::ceil(row.height()));
    }
    entry.layout->endLayout();
    // A height of at least 1 lets the loops that walk down the view by line heights always move
    // on.
    entry.height = std::max(1, y);
    // The line's rows as laid out replace their estimate.
    const auto index = static_cast<std::size_t>(line);
    const int rows = entry.layout->lineCount();
    // The difference of two neighbouring entries is the line's present row count. If 2 were
    // estimated and 3 came out, every later entry grows by 1.
    const qsizetype change = rows - (rows_before_[index + 1] - rows_before_[index]);
    if (change != 0) {
        for (std::size_t i = index + 1; i < rows_before_.size(); ++i) {
            rows_before_[i] += change;
        }
        // The top is kept as a line and a row within it, so corrections to lines above don't move
        // the text on screen. Only when the top line itself changes may its row no longer exist.
        if (line == top_.line) {
            top_.row = std::min(top_.row, rows - 1);
        }
        // The new layout is not in the cache yet, so nothing called here may ask for this line
        // again. sync_bar() keeps to that, as it works from the row table alone.
        sync_bar(Pace::kPaced);
        viewport()->update();
    }
    return layouts_.emplace(line, std::move(entry)).first->second;
}

// Call this only while no layout is in use, since it drops them all; append_lines() and
// paintEvent() do so at their start. Exact row counts stay in rows_before_, so laying a line out
// again at the same width changes nothing.
void LogView::trim_layouts() {
    if (layouts_.size() > kKeptLayouts) {
        layouts_.clear();
    }
}

int LogView::text_width() const {
    return std::max(1, viewport()->width() - 2 * kMargin);
}

int LogView::page_rows() const {
    // Only whole rows count, and there is at least one, so that paging moves even in a view lower
    // than a row.
    return std::max(1, (viewport()->height() - 2 * kMargin) / row_height_);
}

int LogView::estimated_rows(const QString& text) const {
    // Rounds up: at 80 characters a row, 80 characters give 1 row and 81 give 2. An empty line
    // takes 1 row.
    return text.size() <= row_characters_
               ? 1
               : static_cast<int>((text.size() + row_characters_ - 1) / row_characters_);
}

void LogView::relayout() {
    layouts_.clear();
    // No text width is negative, so the next call of laid() is bound to take the width anew.
    laid_width_ = -1;
    const QFontMetricsF metrics(font());
    row_height_ = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    const qreal average = std::max<qreal>(1, metrics.averageCharWidth());
    // Must be set before the loop below, whose estimates divide by it.
    row_characters_ = std::max<qsizetype>(1, static_cast<qsizetype>(text_width() / average));
    for (qsizetype line = 0; line < line_count(); ++line) {
        const auto index = static_cast<std::size_t>(line);
        // Each total builds on the one before, so the lines must be gone through in order. Counts
        // that were exact become estimates again.
        rows_before_[index + 1] = rows_before_[index] + estimated_rows(lines_[line]);
    }
    // The top line stays on top, but its rows are wrapped anew and an old row number would no
    // longer mean the same text.
    top_.row = 0;
    sync_bar();
    viewport()->update();
}

void LogView::settle_end() {
    const int page = page_rows();
    int rows = 0;
    // Goes up from the last line until a page is filled. With pages of 20 rows and lines of 3, it
    // stops after 7 lines. Lines further up keep their estimates, which don't affect what the last
    // page shows.
    for (qsizetype line = line_count() - 1; line >= 0 && rows < page; --line) {
        rows += row_count(line);
    }
}

qsizetype LogView::rows_before(Row row) const {
    return rows_before_[static_cast<std::size_t>(row.line)] + row.row;
}

LogView::Row LogView::row_at(qsizetype rows) const {
    if (line_count() == 0) {
        return {};
    }
    rows = std::clamp<qsizetype>(rows, 0, rows_before_.back() - 1);
    const auto after = std::upper_bound(rows_before_.begin(), rows_before_.end() - 1, rows);
    const auto line = static_cast<qsizetype>(after - rows_before_.begin()) - 1;
    return {line, static_cast<int>(rows - rows_before_[static_cast<std::size_t>(line)])};
}

qsizetype LogView::last_top() const {
    // The highest row number the top may have: the last page is then full. It is 0 when the whole
    // text fits.
    return std::max<qsizetype>(0, rows_before_.back() - page_rows());
}

// Callers may ask for rows before the start or past the end, as paging and dragging do; the top
// stops at the nearest row allowed.
void LogView::scroll_to_row(qsizetype rows, Pace pace) {
    top_ = row_at(std::clamp<qsizetype>(rows, 0, last_top()));
    sync_bar(pace);
    viewport()->update();
}

void LogView::sync_bar(Pace pace) {
    const qsizetype last = last_top();
    // The text may have lost rows or the view grown, which would leave a gap below the last line.
    if (rows_before(top_) > last) {
        top_ = row_at(last);
    }
    // Changing the range or value makes the bar call scrollContentsBy(), which would otherwise
    // take the top row from a bar not yet up to date. The flag is restored on the early return
    // too.
    const QScopedValueRollback<bool> quiet(scrolling_, true);
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(page_rows());
    bar->setRange(0, to_int(last));
    // The range is always told; only the thumb waits while lines come.
    if (pace == Pace::kPaced) {
        // The first paced change starts the timer and moves the thumb at once. Changes during the
        // wait only note that it is behind, and the next tick of timerEvent() moves it.
        if (bar_follow_.isActive()) {
            bar_behind_ = true;
            return;
        }
        bar_follow_.start(LogView::kBarFollowMs, this);
    }
    bar_behind_ = false;
    bar->setValue(to_int(rows_before(top_)));
}

void LogView::catch_up_bar() {
    // The scroll bar steps from its own value, so a lagging thumb would make the view jump back
    // before it scrolls.
    if (bar_behind_) {
        sync_bar(Pace::kNow);
    }
}

void LogView::show_row(Position position, bool at_row_end) {
    if (line_count() == 0) {
        return;
    }
    position = clamp(position);
    // Finding the row may lay the line out and shift the counts, so the top's number is read only
    // afterwards.
    const qsizetype row = rows_before({position.line, row_of(position, at_row_end)});
    const qsizetype top = rows_before(top_);
    if (row < top) {
        scroll_to_row(row);
    } else if (row >= top + page_rows()) {
        // Scrolls no further than needed. With the top at 10 and pages of 20 rows, row 35 makes 16
        // the new top and stands last on screen.
        scroll_to_row(row - page_rows() + 1);
    }
}

std::optional<int> LogView::line_top(qsizetype line) {
    if (line < top_.line || line >= line_count()) {
        return std::nullopt;
    }
    // Laid out first: that may correct the top row's number.
    const QTextLayout& first = *laid(top_.line).layout;
    // The rows of the top line that are scrolled off lie above the margin, so this can be
    // negative. With rows of 16 pixels and row 2 on top, the line starts 32 pixels above the
    // margin.
    int y = kMargin - static_cast<int>(first.lineAt(top_.row).y());
    for (qsizetype i = top_.line; i < line; ++i) {
        y += laid(i).height;
        // Stops as soon as the bottom is passed, so a line far below doesn't cause all those
        // between to be laid out.
        if (y >= viewport()->height()) {
            return std::nullopt;
        }
    }
    return y;
}

int LogView::row_of(Position position, bool at_row_end) {
    const QTextLayout& layout = *laid(position.line).layout;
    const QTextLine row = layout.lineForTextPosition(static_cast<int>(position.column));
    int number = row.isValid() ? row.lineNumber() : layout.lineCount() - 1;
    // If a line wraps at column 10, that column is the start of row 1. With the flag set it means
    // the end of row 0 instead.
    if (at_row_end && number > 0 && position.column == layout.lineAt(number).textStart()) {
        --number;
    }
    return number;
}

LogView::Position LogView::position_at_point(QPoint point, bool* at_row_end) {
    if (line_count() == 0) {
        return {};
    }
    qsizetype line = top_.line;
    // The top line always has a place, so the result can be used unchecked.
    int y = *line_top(line);
    // A point below the text ends at the last line, and one above the top row falls on the top
    // row.
    while (line + 1 < line_count() && point.y() >= y + laid(line).height) {
        y += laid(line).height;
        ++line;
    }
    const QTextLayout& layout = *laid(line).layout;
    // Rows of the top line scrolled off above are not under any point.
    const int first = line == top_.line ? top_.row : 0;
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
    if (at_row_end != nullptr) {
        *at_row_end =
            column == row.textStart() + row.textLength() && number + 1 < layout.lineCount();
    }
    return {line, column};
}

LogView::Position LogView::clamp(Position position) const {
    if (lines_.isEmpty()) {
        return {};
    }
    // The line must be settled first, since the column's limit is that line's length.
    position.line = std::clamp<qsizetype>(position.line, 0, line_count() - 1);
    position.column = std::clamp<qsizetype>(position.column, 0, lines_[position.line].size());
    return position;
}

// Key moves and mouse selections both end here. The caret is stored before the view scrolls to it,
// and accessibility clients are told last, when everything is in place. An anchor equal to the
// caret means no selection.
void LogView::set_selection(Position anchor, Position caret, bool at_row_end) {
    anchor_ = clamp(anchor);
    caret_ = clamp(caret);
    caret_at_row_end_ = at_row_end;
    ensure_caret_visible();
    restart_blink();
    viewport()->update();
    selection_changed();
    caret_moved();
}

void LogView::move_caret(Position to, bool keep_anchor, bool at_row_end) {
    set_selection(keep_anchor ? anchor_ : to, to, at_row_end);
}

// Works out where the caret would go and leaves placing it to the caller, though a page move
// already scrolls the view. Moves that can't end at a wrap leave at_row_end as the caller set it.
LogView::Position LogView::moved(Move move, int direction, bool* at_row_end) {
    switch (move) {
    case Move::kCharacter:
        return character_step(direction);
    case Move::kWord:
        return word_step(caret_, direction);
    case Move::kRow:
        return row_step(direction, at_row_end);
    case Move::kPage:
        // The view turns a page with the caret, as far as the text goes.
        scroll_to_row(rows_before(top_) + direction * page_rows());
        return row_step(direction * page_rows(), at_row_end);
    case Move::kRowEdge:
        return row_edge(direction, at_row_end);
    case Move::kTextEdge:
        break;
    }
    // Reached for kTextEdge alone, as the other moves have returned.
    return direction < 0 ? Position{} : position_at(character_count());
}

LogView::Position LogView::character_step(int direction) {
    // Left and Right move on screen, a whole grapheme at a time, in either writing direction;
    // past the line's end they go on to the next or the previous line.
    const QTextLayout& layout = *laid(caret_.line).layout;
    const int column = static_cast<int>(caret_.column);
    const int next =
        direction > 0 ? layout.rightCursorPosition(column) : layout.leftCursorPosition(column);
    if (next != column) {
        return {caret_.line, next};
    }
    // In a right-to-left line, Left runs towards the line's end, so there it goes on to the next
    // line and Right to the previous one.
    const bool forward = (direction > 0) != lines_[caret_.line].isRightToLeft();
    if (forward) {
        return caret_.line + 1 < line_count() ? Position{caret_.line + 1, 0} : caret_;
    }
    return caret_.line > 0 ? Position{caret_.line - 1, lines_[caret_.line - 1].size()} : caret_;
}

LogView::Position LogView::row_step(int rows, bool* at_row_end) {
    const QTextLayout& layout = *laid(caret_.line).layout;
    const int from = row_of(caret_, caret_at_row_end_);
    // The wanted x is kept over a run of vertical moves, so a caret at x = 300 that passes a short
    // row comes back to 300. A negative value means none is set; other moves and mouse presses
    // reset it.
    if (goal_x_ < 0) {
        goal_x_ = layout.lineAt(from).cursorToX(static_cast<int>(caret_.column));
    }
    qsizetype line = caret_.line;
    qsizetype target = from + static_cast<qsizetype>(rows);
    // The target row is counted from the current line's start. Going up from row 0 gives -1; if
    // the line above has 3 rows, that becomes 2, its last row.
    while (target < 0) {
        if (line == 0) {
            return {0, 0};
        }
        --line;
        target += row_count(line);
    }
    while (target >= row_count(line)) {
        // Past the last row the caret goes to the text's end, as it goes to the very start when
        // moving up from the first line.
        if (line + 1 >= line_count()) {
            return {line, lines_[line].size()};
        }
        target -= row_count(line);
        ++line;
    }
    const QTextLayout& to = *laid(line).layout;
    const QTextLine row = to.lineAt(static_cast<int>(target));
    const int column = row.xToCursor(goal_x_);
    *at_row_end =
        column == row.textStart() + row.textLength() && row.lineNumber() + 1 < to.lineCount();
    return {line, column};
}

LogView::Position LogView::row_edge(int direction, bool* at_row_end) {
    const QTextLayout& layout = *laid(caret_.line).layout;
    const QTextLine row = layout.lineAt(row_of(caret_, caret_at_row_end_));
    // The edges are those of the row on screen, not of the whole line.
    if (direction < 0) {
        return {caret_.line, row.textStart()};
    }
    const qsizetype end = row.textStart() + row.textLength();
    // A line's last row has no row after it, so its end can't be mistaken for another's start.
    if (row.lineNumber() + 1 == layout.lineCount()) {
        return {caret_.line, end};
    }
    // A row broken at a space ends before it; one broken inside a word ends after its last
    // character, which is where the next row begins: the caret stays on this row.
    if (end > row.textStart() && lines_[caret_.line][end - 1].isSpace()) {
        return {caret_.line, end - 1};
    }
    *at_row_end = true;
    return {caret_.line, end};
}

LogView::Position LogView::word_step(Position from, int direction) const {
    const QString& text = lines_[from.line];
    if (direction > 0 && from.column >= text.size()) {
        return from.line + 1 < line_count() ? Position{from.line + 1, 0} : from;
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
        // Ends of words and the gaps between them are passed over. In "foo bar" a step right from
        // column 0 skips 3 and stops at 4.
        if (finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem)) {
            return {from.line, at};
        }
    }
}

// The span takes in the line feed, since it runs to the next line's start; the last line has none.
LogView::Span LogView::line_span(qsizetype line) const {
    const auto index = static_cast<std::size_t>(line);
    return {starts_[index],
            line + 1 < line_count() ? starts_[index + 1] : starts_[index] + lines_[line].size()};
}

void LogView::extend_drag(QPoint point) {
    point.setY(std::clamp(point.y(), 0, viewport()->height() - 1));
    bool at_row_end = false;
    const Position at = position_at_point(point, &at_row_end);
    if (drag_unit_ == Unit::kCharacter) {
        move_caret(at, true, at_row_end);
        return;
    }
    const qsizetype offset = offset_of(at);
    const Span unit = drag_unit_ == Unit::kWord ? word_span(offset) : line_span(at.line);
    // The first unit stays whole; the selection grows from its far edge to the unit reached.
    if (unit.first < drag_origin_.first) {
        set_selection(position_at(drag_origin_.second), position_at(unit.first));
    } else {
        set_selection(position_at(drag_origin_.first),
                      position_at(std::max(unit.second, drag_origin_.second)));
    }
}

void LogView::open_menu(QPoint global) {
    // The view is the menu's parent, yet it is deleted here as soon as it closes; otherwise each
    // opening would leave one behind.
    const std::unique_ptr<QMenu> menu(create_context_menu());
    menu->exec(global);
}

void LogView::restart_blink() {
    // Shown at once, so that a moving caret can be followed and doesn't vanish in the off half of
    // its blink.
    caret_on_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0) {
        // The system gives the time of a full cycle, on and off, so each half lasts half of it:
        // 500 ms for 1000. With no flash time the caret stays on.
        blink_.start(flash / 2, this);
    } else {
        blink_.stop();
    }
}

void LogView::selection_changed() {
    // Raised for every move of the caret too: Windows' UI Automation bridge speaks of a
    // read-only text's caret only through its selection events.
    if (QAccessible::isActive()) {
        const qsizetype anchor = anchor_offset();
        const qsizetype caret = caret_offset();
        QAccessibleTextSelectionEvent event(this, to_int(std::min(anchor, caret)),
                                            to_int(std::max(anchor, caret)));
        // The range runs from low to high, so only the cursor position tells at which end the
        // caret stands.
        event.setCursorPosition(to_int(caret));
        QAccessible::updateAccessibility(&event);
    }
}

void LogView::caret_moved() {
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, to_int(caret_offset()));
        QAccessible::updateAccessibility(&event);
    }
}

void LogView::publish_selection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // This is the separate selection clipboard of systems such as X11, pasted with the middle
    // button. An empty selection doesn't overwrite it.
    if (has_selection() && clipboard->supportsSelection()) {
        clipboard->setText(selected_text(), QClipboard::Selection);
    }
}

void LogView::paintEvent(QPaintEvent* event) {
    // Done before any layout is fetched, because the loop below holds references into the cache.
    trim_layouts();
    if (line_count() == 0) {
        if (hasFocus() && caret_on_) {
            QPainter(viewport()).fillRect(caret_rect(), palette().color(QPalette::Text));
        }
        return;
    }
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.setPen(colours.color(QPalette::Text));
    const Position from = std::min(anchor_, caret_);
    const Position to = std::max(anchor_, caret_);
    const int bottom = std::min(viewport()->height(), event->rect().bottom() + 1);
    int y = *line_top(top_.line);
    // Only lines down to the bottom of the area to repaint are laid out, so painting costs the
    // same however long the log is.
    for (qsizetype line = top_.line; line < line_count() && y < bottom; ++line) {
        Laid& entry = laid(line);
        // Lines above the area to repaint are not drawn, but their height still counts towards the
        // next line's place.
        if (y + entry.height > event->rect().top()) {
            QList<QTextLayout::FormatRange> selected;
            if (from != to && line >= from.line && line <= to.line) {
                QTextLayout::FormatRange range;
                range.start = line == from.line ? static_cast<int>(from.column) : 0;
                const qsizetype end = line == to.line ? to.column : lines_[line].size();
                range.length = static_cast<int>(end - range.start);
                range.format.setBackground(colours.brush(QPalette::Highlight));
                range.format.setForeground(colours.brush(QPalette::HighlightedText));
                selected.append(range);
                // The line feed of a selected line is shown as a selected space after it.
                if (line < to.line) {
                    const QTextLine last = entry.layout->lineAt(entry.layout->lineCount() - 1);
                    const QRectF gap(kMargin + last.naturalTextWidth(), y + last.y(),
                                     QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')),
                                     last.height());
                    painter.fillRect(gap, colours.brush(QPalette::Highlight));
                }
            }
            entry.layout->draw(&painter, QPointF(kMargin, y), selected);
        }
        y += entry.height;
    }
    // Drawn last, so that neither text nor highlight covers it. When the caret is out of sight its
    // rectangle is empty and nothing is painted.
    if (hasFocus() && caret_on_) {
        painter.fillRect(caret_rect(), colours.color(QPalette::Text));
    }
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Read before relayout(), which gives the bar a new range and value.
    const bool at_end = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    relayout();
    if (at_end) {
        scroll_to_end();
    }
}

void LogView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // Without the flag the user has moved the bar, and its value is the number of the new top row.
    // With it the view is moving the bar itself, and top_ already holds.
    if (!scrolling_) {
        top_ = row_at(verticalScrollBar()->value());
    }
    viewport()->update();
}

void LogView::keyPressEvent(QKeyEvent* event) {
    catch_up_bar();
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        select_all();
        return;
    }
    // The menu key of systems whose window system makes no menu of it (Windows does).
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // Its reason, Keyboard, makes contextMenuEvent() open the menu at the caret, so the points
        // can stay empty.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
        contextMenuEvent(&menu);
        return;
    }
    struct KeyMove {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        Move kind;
        int direction;
    };
    static const KeyMove kMoves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Move::kCharacter, 1},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Move::kCharacter, -1},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Move::kWord, 1},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Move::kWord, -1},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Move::kRow, 1},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Move::kRow, -1},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Move::kPage, 1},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Move::kPage, -1},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Move::kRowEdge, -1},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Move::kRowEdge, 1},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Move::kTextEdge,
         -1},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Move::kTextEdge, 1},
    };
    for (const KeyMove& m : kMoves) {
        const bool keep_anchor = event->matches(m.select);
        if (!keep_anchor && !event->matches(m.move)) {
            continue;
        }
        if (line_count() == 0) {
            return;
        }
        // Only moves by row or page keep the wanted x; after any other the next vertical move
        // starts from the caret's new place.
        if (m.kind != Move::kRow && m.kind != Move::kPage) {
            goal_x_ = -1;
        }
        bool at_row_end = false;
        Position to;
        if (m.kind == Move::kCharacter && has_selection() && !keep_anchor) {
            // Left and Right put the caret at the selection's edge on their side.
            const bool to_start = (m.direction < 0) != lines_[caret_.line].isRightToLeft();
            // With columns 3 to 8 selected, a plain Left goes to 3 and a plain Right to 8,
            // whichever end the caret is at.
            to = to_start ? std::min(anchor_, caret_) : std::max(anchor_, caret_);
        } else {
            to = moved(m.kind, m.direction, &at_row_end);
        }
        move_caret(to, keep_anchor, at_row_end);
        if (keep_anchor) {
            publish_selection();
        }
        return;
    }
    event->ignore();
}

bool LogView::eventFilter(QObject* watched, QEvent* event) {
    // The user's hand on the scroll bar finds its thumb where the view is.
    if (watched == verticalScrollBar() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel ||
         event->type() == QEvent::KeyPress)) {
        catch_up_bar();
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool LogView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
            // An accepted override comes back as a plain key press, so Copy and Select All reach
            // keyPressEvent() even if a window shortcut has the same keys.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

QVariant LogView::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle) {
        // Where the keyboard's context menu opens, among others. Laying out the caret's line
        // fills the layout cache, hence the cast.
        return const_cast<LogView*>(this)->caret_rect().translated(viewport()->pos());
    }
    return QAbstractScrollArea::inputMethodQuery(query);
}

void LogView::mousePressEvent(QMouseEvent* event) {
    catch_up_bar();
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    goal_x_ = -1;
    dragging_ = true;
    drag_point_ = at;
    // The second press of a double click arrives as a double-click event, so a plain press soon
    // after it and close to it is the third. The timer started there sets the time limit.
    if (triple_click_.isActive() && (at - double_click_point_).manhattanLength() <
                                        QGuiApplication::styleHints()->startDragDistance()) {
        // The third click of three selects the line, and a drag goes on by lines.
        triple_click_.stop();
        drag_unit_ = Unit::kLine;
        drag_origin_ = line_span(position_at_point(at).line);
        // The line's span includes its line feed, so the caret lands at the start of the next
        // line, if there is one.
        set_selection(position_at(drag_origin_.first), position_at(drag_origin_.second));
        return;
    }
    drag_unit_ = Unit::kCharacter;
    bool at_row_end = false;
    const Position to = position_at_point(at, &at_row_end);
    move_caret(to, event->modifiers().testFlag(Qt::ShiftModifier), at_row_end);
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !event->buttons().testFlag(Qt::LeftButton)) {
        return;
    }
    drag_point_ = event->position().toPoint();
    // Held past the top or bottom edge, the drag scrolls on by itself, the mouse still or not.
    if (drag_point_.y() < 0 || drag_point_.y() >= viewport()->height()) {
        // Started only when idle, or steady mouse movement would keep pushing the next tick away.
        if (!drag_scroll_.isActive()) {
            drag_scroll_.start(kDragScrollMs, this);
        }
    } else {
        drag_scroll_.stop();
    }
    extend_drag(drag_point_);
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragging_ = false;
    drag_scroll_.stop();
    // Published once at the end of the drag, not at each step of it.
    publish_selection();
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || line_count() == 0) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    qsizetype offset = offset_at(at);
    // Past a line's end, the word before it.
    const Position place = position_at(offset);
    // At the end of "foo" the offset is 3, where word_span() would find an empty word. One back,
    // at 2, it finds all of "foo".
    if (place.column > 0 && place.column == lines_[place.line].size()) {
        --offset;
    }
    drag_unit_ = Unit::kWord;
    drag_origin_ = word_span(offset);
    dragging_ = true;
    drag_point_ = at;
    double_click_point_ = at;
    triple_click_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
    set_selection(position_at(drag_origin_.first), position_at(drag_origin_.second));
}

void LogView::wheelEvent(QWheelEvent* event) {
    catch_up_bar();
    // A touchpad's pixels scroll row by row as they add up; a wheel's notches go to the scroll
    // bar, which turns each into the system's number of rows.
    const int pixels = event->pixelDelta().y();
    if (pixels == 0) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    wheel_pixels_ += pixels;
    // Pixels short of a row wait for the next event. At 16 pixels a row, 40 pixels scroll 2 rows
    // and leave 8.
    const int rows = wheel_pixels_ / row_height_;
    wheel_pixels_ -= rows * row_height_;
    if (rows != 0) {
        scroll_to_row(rows_before(top_) - rows);
    }
    event->accept();
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() != QContextMenuEvent::Keyboard) {
        open_menu(event->globalPos());
        return;
    }
    // By keyboard the menu opens at the caret.
    ensure_caret_visible();
    const QRect caret = caret_rect();
    open_menu(viewport()->mapToGlobal(caret.isEmpty() ? QPoint(kMargin, kMargin) : caret.center()));
}

void LogView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restart_blink();
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    viewport()->update();
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        relayout();
    }
}

void LogView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blink_.timerId()) {
        caret_on_ = !caret_on_;
        // Only the caret's own rectangle is repainted at each blink.
        viewport()->update(caret_rect());
    } else if (event->timerId() == drag_scroll_.timerId()) {
        const int height = viewport()->height();
        // Negative above the view, positive below it and 0 inside, where the automatic scroll
        // ends.
        const int beyond =
            drag_point_.y() < 0 ? drag_point_.y() : std::max(0, drag_point_.y() - height + 1);
        if (!dragging_ || beyond == 0) {
            drag_scroll_.stop();
            return;
        }
        // Farther past the edge, faster.
        const int rows =
            std::clamp(beyond / row_height_ + (beyond < 0 ? -1 : 1), -page_rows(), page_rows());
        // The scroll comes first; the drag is then extended to whatever row now lies under the
        // resting mouse.
        scroll_to_row(rows_before(top_) + rows);
        extend_drag(drag_point_);
    } else if (event->timerId() == bar_follow_.timerId()) {
        // Once a whole interval passes with no change the timer stops, so the next paced change
        // moves the thumb at once again.
        if (bar_behind_) {
            sync_bar(Pace::kNow);
        } else {
            bar_follow_.stop();
        }
    } else if (event->timerId() == triple_click_.timerId()) {
        // The time for a third click is over; the next press is an ordinary one.
        triple_click_.stop();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

} // namespace korvath::app
