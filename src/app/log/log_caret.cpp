/*
 * Keeps the log box's caret and selection as two positions, anchor and caret, and works out where
 * keys and mouse drags take them. moved() and selection_edge() only compute a target; move_to()
 * and select() put it into effect. Changes made through select() are clamped to the text,
 * signalled, shown by a restarted blink and then told to screen readers. follow_end() and reset()
 * set the positions directly, without any of that. The text, layout and box are held by reference
 * and must outlive the caret.
 */
#include "app/log/log_caret.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QStyleHints>
#include <QTimerEvent>
#include <QWidget>

namespace korvath::app {

LogCaret::LogCaret(const LogText& text, LogLayout& layout, QWidget& box)
    : text_(text), layout_(layout), box_(box) {}

// The anchor may lie after the caret: anchor 9 and caret 4 give the span 4 to 9.
LogCaret::Span LogCaret::selection() const {
    const qsizetype anchor = anchor_offset();
    const qsizetype caret = caret_offset();
    return {std::min(anchor, caret), std::max(anchor, caret)};
}

QString LogCaret::selected_text() const {
    const auto [start, end] = selection();
    return text_.text_between(start, end);
}

void LogCaret::select(qsizetype anchor, qsizetype caret) {
    select(text_.position_at(anchor), text_.position_at(caret));
}

void LogCaret::select(Position anchor, Position caret, bool at_row_end) {
    anchor_ = text_.clamp(anchor);
    caret_ = text_.clamp(caret);
    at_row_end_ = at_row_end;
    emit changed();
    restart_blink();
    announce();
}

// No mouse release follows this selection, so it is published here.
void LogCaret::select_all() {
    select(0, text_.character_count());
    publish_selection();
}

void LogCaret::move_to(Position to, bool keep_anchor, bool at_row_end) {
    select(keep_anchor ? anchor_ : to, to, at_row_end);
}

void LogCaret::follow_end() {
    if (!has_selection()) {
        caret_ = anchor_ = text_.position_at(text_.character_count());
        at_row_end_ = false;
    }
}

void LogCaret::reset() {
    anchor_ = caret_ = {};
    at_row_end_ = false;
}

// Only row and page moves keep goal_x_; any other move forgets it, and -1 means none is
// remembered. The caller must set *at_row_end to false beforehand, as several paths leave it
// untouched.
LogCaret::Position LogCaret::moved(Move move, int direction, int page, bool* at_row_end) {
    if (move != Move::kRow && move != Move::kPage) {
        goal_x_ = -1;
    }
    switch (move) {
    case Move::kCharacter:
        return character_step(direction);
    case Move::kWord:
        return text_.word_step(caret_, direction);
    case Move::kRow:
        return row_step(direction, at_row_end);
    case Move::kPage:
        return row_step(direction * page, at_row_end);
    case Move::kRowEdge:
        return row_edge(direction, at_row_end);
    case Move::kTextEdge:
        break;
    }
    return direction < 0 ? Position{} : text_.position_at(text_.character_count());
}

LogCaret::Position LogCaret::selection_edge(int direction) {
    goal_x_ = -1;
    // Left (negative) means the selection's start in a left-to-right line but its end in a
    // right-to-left one; the caret's line decides.
    const bool to_start = (direction < 0) != text_.line(caret_.line).isRightToLeft();
    return to_start ? std::min(anchor_, caret_) : std::max(anchor_, caret_);
}

LogCaret::Position LogCaret::character_step(int direction) {
    // Left and Right move on screen, a whole grapheme at a time, in either writing direction;
    // past the line's end they go on to the next or the previous line.
    const QTextLayout& layout = *layout_.lay_out(caret_.line).layout;
    const int column = static_cast<int>(caret_.column);
    const int next =
        direction > 0 ? layout.rightCursorPosition(column) : layout.leftCursorPosition(column);
    // An unchanged column means the layout has no further place on that side, so the step has to
    // leave the line.
    if (next != column) {
        return {caret_.line, next};
    }
    // Right goes on to the next line in left-to-right text and to the previous one in
    // right-to-left text. At the first or last line of the text the caret stays put.
    const bool forward = (direction > 0) != text_.line(caret_.line).isRightToLeft();
    if (forward) {
        return caret_.line + 1 < text_.line_count() ? Position{caret_.line + 1, 0} : caret_;
    }
    return caret_.line > 0 ? Position{caret_.line - 1, text_.line(caret_.line - 1).size()} : caret_;
}

// Counts rows across wrapped lines. From row 1 of a three-row line, 4 rows down gives target 5;
// taking off 3 leaves row 2 of the next line, if it has that many. From row 0, one row up gives
// -1, and a three-row line above makes it 2, its last row. Moves past either end stop at the
// text's start or end.
LogCaret::Position LogCaret::row_step(int rows, bool* at_row_end) {
    const QTextLayout& layout = *layout_.lay_out(caret_.line).layout;
    const int from = layout_.row_of(caret_, at_row_end_);
    // Measured only on the first of a run of vertical moves, so crossing a short row does not lose
    // the original distance.
    if (goal_x_ < 0) {
        goal_x_ = layout.lineAt(from).cursorToX(static_cast<int>(caret_.column));
    }
    qsizetype line = caret_.line;
    qsizetype target = from + static_cast<qsizetype>(rows);
    while (target < 0) {
        if (line == 0) {
            return {0, 0};
        }
        --line;
        target += layout_.row_count(line);
    }
    while (target >= layout_.row_count(line)) {
        if (line + 1 >= text_.line_count()) {
            return {line, text_.line(line).size()};
        }
        target -= layout_.row_count(line);
        ++line;
    }
    const QTextLayout& to = *layout_.lay_out(line).layout;
    const QTextLine row = to.lineAt(static_cast<int>(target));
    // If a row covers columns 0 to 9, column 10 is both its end and the next row's start. The flag
    // records that the caret belongs to the upper row; a line's last row needs none.
    const int column = row.xToCursor(goal_x_);
    *at_row_end =
        column == row.textStart() + row.textLength() && row.lineNumber() + 1 < to.lineCount();
    return {line, column};
}

LogCaret::Position LogCaret::row_edge(int direction, bool* at_row_end) {
    const QTextLayout& layout = *layout_.lay_out(caret_.line).layout;
    const QTextLine row = layout.lineAt(layout_.row_of(caret_, at_row_end_));
    if (direction < 0) {
        return {caret_.line, row.textStart()};
    }
    const qsizetype end = row.textStart() + row.textLength();
    if (row.lineNumber() + 1 == layout.lineCount()) {
        return {caret_.line, end};
    }
    // A row broken at a space ends before it; one broken inside a word ends after its last
    // character, which is where the next row begins: the caret stays on this row.
    if (end > row.textStart() && text_.line(caret_.line)[end - 1].isSpace()) {
        // For a row "hello " starting at column 0, end is 6 and the caret goes to 5, before the
        // space. Column 6 would already be the next row's start.
        return {caret_.line, end - 1};
    }
    *at_row_end = true;
    return {caret_.line, end};
}

void LogCaret::press(Position at, bool at_row_end, bool extend) {
    goal_x_ = -1;
    dragging_ = true;
    drag_unit_ = Unit::kCharacter;
    move_to(at, extend, at_row_end);
}

void LogCaret::double_click(qsizetype offset, QPoint point) {
    // Past a line's end, the word before it.
    const Position place = text_.position_at(offset);
    // In a line "abc", offset 3 steps back to 2, inside the word. An empty line is left alone,
    // since stepping back there would reach the line before.
    if (place.column > 0 && place.column == text_.line(place.line).size()) {
        --offset;
    }
    drag_unit_ = Unit::kWord;
    drag_origin_ = text_.word_span(offset);
    dragging_ = true;
    double_click_point_ = point;
    // While this timer runs, a press close to the same point counts as the third click.
    triple_click_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
    select(text_.position_at(drag_origin_.first), text_.position_at(drag_origin_.second));
}

bool LogCaret::is_third_click(QPoint point) const {
    return triple_click_.isActive() && (point - double_click_point_).manhattanLength() <
                                           QGuiApplication::styleHints()->startDragDistance();
}

void LogCaret::triple_click(qsizetype line) {
    // The third click of three selects the line, and a drag goes on by lines.
    triple_click_.stop();
    goal_x_ = -1;
    dragging_ = true;
    drag_unit_ = Unit::kLine;
    drag_origin_ = text_.line_span(line);
    select(text_.position_at(drag_origin_.first), text_.position_at(drag_origin_.second));
}

void LogCaret::drag_to(Position at, bool at_row_end) {
    if (drag_unit_ == Unit::kCharacter) {
        move_to(at, true, at_row_end);
        return;
    }
    const qsizetype offset = text_.offset_of(at);
    const Span unit =
        drag_unit_ == Unit::kWord ? text_.word_span(offset) : text_.line_span(at.line);
    // The first unit stays whole; the selection grows from its far edge to the unit reached.
    if (unit.first < drag_origin_.first) {
        select(text_.position_at(drag_origin_.second), text_.position_at(unit.first));
    } else {
        select(text_.position_at(drag_origin_.first),
               text_.position_at(std::max(unit.second, drag_origin_.second)));
    }
}

void LogCaret::release() {
    dragging_ = false;
    // Published once as the drag ends, not at each step of it.
    publish_selection();
}

void LogCaret::restart_blink() {
    // The caret is made visible first, so it can be seen right after each move. A flash time of
    // 1000 ms toggles it every 500 ms; with no focus or a flash time of zero it stays steadily
    // shown.
    shown_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (box_.hasFocus() && flash > 0) {
        blink_.start(flash / 2, this);
    } else {
        blink_.stop();
    }
}

void LogCaret::stop_blink() {
    blink_.stop();
}

void LogCaret::copy() const {
    if (has_selection()) {
        QGuiApplication::clipboard()->setText(selected_text());
    }
}

void LogCaret::publish_selection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (has_selection() && clipboard->supportsSelection()) {
        clipboard->setText(selected_text(), QClipboard::Selection);
    }
}

QMenu* LogCaret::create_context_menu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    // The key's name after the tab is only displayed in the menu's shortcut column; it registers
    // no shortcut on the action.
    QAction* copy_action =
        menu->addAction(QStringLiteral("&Skopiuj") + QLatin1Char('\t') +
                            QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText),
                        this, &LogCaret::copy);
    // Decided once, as the menu is made; a later change of the selection does not update it.
    copy_action->setEnabled(has_selection());
    menu->addSeparator();
    QAction* all_action = menu->addAction(
        QStringLiteral("Zaznacz &wszystko") + QLatin1Char('\t') +
            QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText),
        this, &LogCaret::select_all);
    all_action->setEnabled(text_.line_count() > 0);
    return menu;
}

void LogCaret::announce() const {
    if (!QAccessible::isActive()) {
        return;
    }
    // The selection event is raised for every move of the caret too: Windows' UI Automation
    // bridge speaks of a read-only text's caret only through its selection events.
    const auto [start, end] = selection();
    const qsizetype caret = caret_offset();
    // Without a selection start and end are equal, so the event then reports just the caret's
    // place.
    QAccessibleTextSelectionEvent selection_event(&box_, to_int(start), to_int(end));
    selection_event.setCursorPosition(to_int(caret));
    QAccessible::updateAccessibility(&selection_event);
    QAccessibleTextCursorEvent cursor_event(&box_, to_int(caret));
    QAccessible::updateAccessibility(&cursor_event);
}

void LogCaret::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blink_.timerId()) {
        shown_ = !shown_;
        emit blinked();
    } else if (event->timerId() == triple_click_.timerId()) {
        // QBasicTimer repeats, so it is stopped at its first tick; after that a press is no longer
        // a third click.
        triple_click_.stop();
    } else {
        QObject::timerEvent(event);
    }
}

} // namespace korvath::app
