// The log box's input: keys, the mouse, the wheel, the menu and the focus.
#include "app/log/log_view.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

namespace korvath::app {

namespace {

// How often a drag held past the top or bottom edge scrolls on.
constexpr int kDragScrollMs = 50;

} // namespace

// The point is brought inside the viewport in height only: in a view 300 pixels high, y = -40
// becomes 0 and y = 340 becomes 299, so a drag outside it reaches the first or last row on screen.
// Rows beyond that come only after timerEvent() has scrolled.
void LogView::extend_drag(QPoint point) {
    point.setY(std::clamp(point.y(), 0, viewport()->height() - 1));
    bool at_row_end = false;
    const Position at = position_at_point(point, &at_row_end);
    caret_.drag_to(at, at_row_end);
}

void LogView::open_menu(QPoint global) {
    // The menu belongs to this function. exec() runs its own event loop until the menu closes, and
    // the menu is destroyed after that.
    const std::unique_ptr<QMenu> menu(caret_.create_context_menu(this));
    menu->exec(global);
}

void LogView::keyPressEvent(QKeyEvent* event) {
    catch_up_bar();
    if (event == QKeySequence::Copy) {
        caret_.copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        caret_.select_all();
        return;
    }
    // The menu key of systems whose window system makes no menu of it (Windows does).
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The event carries empty points because contextMenuEvent() doesn't read them when the
        // reason is Keyboard; it works out the caret's place itself.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
        contextMenuEvent(&menu);
        return;
    }
    using Move = LogCaret::Move;
    struct KeyMove {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        Move kind;
        int direction;
    };
    // Each entry pairs a plain move with the same move that selects, so one entry serves both. A
    // direction of 1 goes towards the text's end and -1 towards its start.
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
        // In an empty text a move key is used up without effect: the event stays accepted and
        // doesn't go on to the parent widget.
        if (text_.line_count() == 0) {
            return;
        }
        bool at_row_end = false;
        Position to;
        if (m.kind == Move::kCharacter && caret_.has_selection() && !keep_anchor) {
            to = caret_.selection_edge(m.direction);
        } else {
            // Scrolling comes before the caret's move. With the top at row 50 and pages of 20
            // rows, Page Up asks for row 30 and Page Down for row 70.
            if (m.kind == Move::kPage) {
                // The view turns a page with the caret, as far as the text goes.
                scroll_to_row(layout_.rows_before(top_) + m.direction * page_rows());
            }
            to = caret_.moved(m.kind, m.direction, page_rows(), &at_row_end);
        }
        caret_.move_to(to, keep_anchor, at_row_end);
        if (keep_anchor) {
            caret_.publish_selection();
        }
        return;
    }
    // An ignored key goes on to the parent widget, so keys that mean nothing here still work in
    // the window around the view.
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
    // Accepting the override makes Qt deliver the keys as an ordinary key press, which
    // keyPressEvent() handles. Otherwise a window shortcut on the same keys would take them first.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

QVariant LogView::inputMethodQuery(Qt::InputMethodQuery query) const {
    // This const method lays nothing out; it takes the stored rectangle and shifts it from the
    // viewport's coordinates to the widget's.
    if (query == Qt::ImCursorRectangle) {
        // Where the keyboard's context menu opens, among others: the caret as last placed.
        return placed_caret_.translated(viewport()->pos());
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
    // Kept because the drag timer brings no mouse position of its own; timerEvent() goes on from
    // this point.
    drag_point_ = at;
    // Asked before the plain press, since a third click selects a line and must not also set the
    // caret at a point.
    if (caret_.is_third_click(at)) {
        caret_.triple_click(position_at_point(at).line);
        return;
    }
    bool at_row_end = false;
    const Position to = position_at_point(at, &at_row_end);
    caret_.press(to, at_row_end, event->modifiers().testFlag(Qt::ShiftModifier));
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    // A move event names no button of its own, so the held ones are tested through buttons().
    if (!caret_.dragging() || !event->buttons().testFlag(Qt::LeftButton)) {
        return;
    }
    drag_point_ = event->position().toPoint();
    // Held past the top or bottom edge, the drag scrolls on by itself, the mouse still or not.
    if (drag_point_.y() < 0 || drag_point_.y() >= viewport()->height()) {
        // A running timer is left alone. Starting it anew on each mouse move would put off its
        // next tick for as long as the mouse keeps moving.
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
    drag_scroll_.stop();
    caret_.release();
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || text_.line_count() == 0) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    drag_point_ = at;
    caret_.double_click(offset_at(at), at);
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
    // The rest below a full row is carried over. With rows of 16 pixels, two moves of 10 give no
    // row, then one row with 4 pixels left. Division rounds towards zero, so -20 likewise gives -1
    // row with -4 left.
    wheel_pixels_ += pixels;
    const int row_height = layout_.row_height();
    const int rows = wheel_pixels_ / row_height;
    wheel_pixels_ -= rows * row_height;
    if (rows != 0) {
        // A positive delta means scrolling up, towards smaller row numbers, hence the minus.
        scroll_to_row(layout_.rows_before(top_) - rows);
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
    // An empty rectangle has no useful centre, so the menu then opens at the text's top left
    // corner.
    open_menu(viewport()->mapToGlobal(caret.isEmpty() ? QPoint(kMargin, kMargin) : caret.center()));
}

void LogView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    caret_.restart_blink();
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    caret_.stop_blink();
    viewport()->update();
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // Both changes can alter the size of the characters, and with it where lines wrap and how high
    // rows are.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        relayout();
    }
}

void LogView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == drag_scroll_.timerId()) {
        const int height = viewport()->height();
        // The distance past the edge keeps its sign. In a view 300 pixels high, y = -20 gives -20,
        // y = 299 gives 0 and y = 340 gives 41.
        const int beyond =
            drag_point_.y() < 0 ? drag_point_.y() : std::max(0, drag_point_.y() - height + 1);
        if (!caret_.dragging() || beyond == 0) {
            drag_scroll_.stop();
            return;
        }
        // Farther past the edge, faster.
        const int rows = std::clamp(beyond / layout_.row_height() + (beyond < 0 ? -1 : 1),
                                    -page_rows(), page_rows());
        scroll_to_row(layout_.rows_before(top_) + rows);
        // The mouse may not have moved, but other text now lies under its point, so the selection
        // must be extended again.
        extend_drag(drag_point_);
    } else if (event->timerId() == bar_follow_.timerId()) {
        // A tick that finds the bar behind brings it up to date and leaves the timer running; a
        // tick with nothing to do ends it.
        if (bar_behind_) {
            sync_bar(Pace::kNow);
        } else {
            bar_follow_.stop();
        }
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

} // namespace korvath::app
