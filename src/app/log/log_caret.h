// The log box's caret and selection: where the keys move the caret (by graphemes, words, screen
// rows and their edges, in either writing direction), what a drag selects (characters, or whole
// words and lines after a double or triple click), the caret's blink, the clipboard and the
// box's menu, and what screen readers are told of each change.
#pragma once

#include "app/log/log_layout.h"
#include "app/log/log_text.h"

#include <QBasicTimer>
#include <QObject>
#include <QPoint>

class QMenu;
class QWidget;

namespace korvath::app {

class LogCaret : public QObject {
    Q_OBJECT

public:
    using Position = LogText::Position;
    using Span = LogText::Span;
    // The caret's moves by keys.
    enum class Move { kCharacter, kWord, kRow, kPage, kRowEdge, kTextEdge };

    // box: the widget the caret is drawn in, whose focus it blinks with and whose accessible
    // interface the events speak of.
    LogCaret(const LogText& text, LogLayout& layout, QWidget& box);

    Position caret() const noexcept { return caret_; }
    Position anchor() const noexcept { return anchor_; }
    // The caret stands at the end of a wrapped row, not at the start of the next (End there).
    bool at_row_end() const noexcept { return at_row_end_; }
    bool has_selection() const noexcept { return anchor_ != caret_; }
    qsizetype caret_offset() const { return text_.offset_of(caret_); }
    qsizetype anchor_offset() const { return text_.offset_of(anchor_); }
    // The selection from its start to its end.
    Span selection() const;
    QString selected_text() const;

    // Selects from anchor to caret (offsets, kept within the text); the caret is where the
    // keyboard goes on from.
    void select(qsizetype anchor, qsizetype caret);
    void select(Position anchor, Position caret, bool at_row_end = false);
    void select_all();
    void move_to(Position to, bool keep_anchor, bool at_row_end = false);
    // Lines were added: the caret follows the newest line, as an edit box's does when text is
    // added at its end, unless the user holds a selection.
    void follow_end();
    // The text was emptied.
    void reset();

    // Where a key's move takes the caret; `page` is the rows of a page. Up and Down keep the
    // caret's distance from the row's start across rows of other lengths.
    Position moved(Move move, int direction, int page, bool* at_row_end);
    // Where Left or Right put the caret on a selection: its edge on their side.
    Position selection_edge(int direction);

    // Drags, the press's unit selected whole: a press (a shift-press extends), a double click on
    // an offset, a triple click on a line; then the drag reaches a position and ends.
    void press(Position at, bool at_row_end, bool extend);
    void double_click(qsizetype offset, QPoint point);
    // Whether a press at the point is the third click of three.
    bool is_third_click(QPoint point) const;
    void triple_click(qsizetype line);
    void drag_to(Position at, bool at_row_end);
    void release();
    bool dragging() const noexcept { return dragging_; }

    // Shown now, and blinking while the box has the focus.
    void restart_blink();
    void stop_blink();
    bool shown() const noexcept { return shown_; }

    // The selection to the clipboard, and to the X11 primary selection where the system has one.
    void copy() const;
    void publish_selection() const;
    // The box's menu: copy and select all, with Qt's texts. The caller owns it.
    QMenu* create_context_menu(QWidget* parent);

signals:
    // The caret or the selection changed (before screen readers are told).
    void changed();
    // The caret appeared or disappeared in its blink.
    void blinked();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // What a drag selects by: as the press began it.
    enum class Unit { kCharacter, kWord, kLine };

    Position character_step(int direction);
    Position row_step(int rows, bool* at_row_end);
    Position row_edge(int direction, bool* at_row_end);
    void announce() const;

    const LogText& text_;
    LogLayout& layout_;
    QWidget& box_;
    Position anchor_;
    Position caret_;
    bool at_row_end_ = false;
    qreal goal_x_ = -1;
    bool dragging_ = false;
    Unit drag_unit_ = Unit::kCharacter;
    Span drag_origin_;
    QBasicTimer triple_click_;
    QPoint double_click_point_;
    QBasicTimer blink_;
    bool shown_ = true;
};

} // namespace korvath::app
