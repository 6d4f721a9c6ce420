// The run log's text box: a read-only view of many lines that keeps them as they come and lays
// out only the lines it shows, so that adding a line costs little more than storing it. The
// user scrolls by screen rows, selects with the mouse and the keyboard, and copies, as in a
// read-only text box of the system; screen readers read it as a read-only multi-line text.
//
// The box is made of layers, each using only those below it: the view (painting, input and the
// scroll position) over the caret and selection (log_caret.h) over the layout (log_layout.h) over
// the text (log_text.h); the accessible interface (log_accessible.h) reads the same parts.
#pragma once

#include "app/log/log_caret.h"
#include "app/log/log_layout.h"
#include "app/log/log_text.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QStringList>
#include <QTextLine>
#include <optional>

class QMenu;

namespace korvath::app {

class LogView : public QAbstractScrollArea {
    Q_OBJECT

public:
    using Position = LogText::Position;

    // Space between the box's edges and the text.
    static constexpr int kMargin = 4;

    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    const LogText& text() const noexcept { return text_; }
    LogLayout& layout() noexcept { return layout_; }
    LogCaret& caret() noexcept { return caret_; }
    const LogCaret& caret() const noexcept { return caret_; }

    // Stores a line after the last one; the box shows it from the next show_stored_lines().
    void store_line(const QString& line) { text_.append(line); }
    // Shows the lines stored since the last call. The caret follows the newest line unless the
    // user holds a selection.
    void show_stored_lines();
    // Stores the lines and shows them.
    void append_lines(const QStringList& lines);
    void clear();

    // Shows the last row of the last line at the bottom of the box.
    void scroll_to_end();
    // How often, at the most, the scroll bar's thumb follows lines as they come (the user's own
    // moves are told at once); 0, the default, follows them at once.
    void set_bar_follow_interval(int ms) noexcept { bar_follow_ms_ = ms; }
    // Scroll as little as needed to show the caret's row, or the row of an offset.
    void ensure_caret_visible();
    void ensure_visible(qsizetype offset);
    // Where a character is drawn and which character is drawn at a point, in the viewport's
    // coordinates (an empty rectangle for a character not on screen).
    QRect character_rect(qsizetype offset);
    QRect caret_rect();
    qsizetype offset_at(QPoint point);

protected:
    // Drawn and scrolled (log_view.cpp).
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // The user's input, the focus and the timers (log_view_input.cpp): keys,
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    // the mouse and the wheel,
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // the menu and the hand on the scroll bar,
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    // the focus, the font and the style, and the timers.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    using Row = LogLayout::Row;
    // When the scroll bar is told: at once (the user's moves), or at most every so often (the
    // lines that come in a run).
    enum class Pace { kNow, kPaced };
    // A row on screen and its top in the viewport.
    struct ShownRow {
        QTextLine row;
        int top = 0;
    };

    int text_width() const;
    // The rows that fit in the box, of the font's row height.
    int page_rows() const;
    // Lays the text out anew (the width or the font changed).
    void relayout();
    // The layout's correction of a line's rows: the top row kept within its line, the bar told.
    void rows_corrected(qsizetype line, int rows);
    // The rows above the top row when the text's end is at the bottom: the farthest scroll.
    qsizetype last_top() const;
    void scroll_to_row(qsizetype rows, Pace pace = Pace::kNow);
    // The scroll bar told of the rows, the page and the top row.
    void sync_bar(Pace pace = Pace::kNow);
    // The thumb brought to the view at once, where it waits (the user reaches for it).
    void catch_up_bar();
    void show_row(Position position, bool at_row_end);
    // The top of a shown line in the viewport (negative for a top line scrolled partly off),
    // or no value when the line is not on screen.
    std::optional<int> line_top(qsizetype line);
    // The row a position is drawn on, when that row is on screen.
    std::optional<ShownRow> shown_row(Position position, bool at_row_end);
    Position position_at_point(QPoint point, bool* at_row_end = nullptr);
    // The caret or the selection changed: the caret's row shown, the box drawn anew.
    void caret_changed();
    // Selects from the drag's first unit to the unit at the point.
    void extend_drag(QPoint point);
    void open_menu(QPoint global);
    void paint_selected_line_feed(QPainter& painter, const QTextLayout& layout, int top);

    LogText text_;
    LogLayout layout_;
    LogCaret caret_;
    // The scroll position: the row shown at the top of the box. The scroll bar's value counts
    // the rows before it; its page is the rows the box holds.
    Row top_;
    // Set while the view moves the bar itself, so that the bar's echo leaves the view be.
    bool scrolling_ = false;
    // The thumb's pace while lines come, and whether it waits behind the view.
    QBasicTimer bar_follow_;
    int bar_follow_ms_ = 0;
    bool bar_behind_ = false;
    // Where the mouse is while a drag goes on, and the drag's scrolling past an edge.
    QPoint drag_point_;
    QBasicTimer drag_scroll_;
    // A touchpad's pixels not yet a whole row.
    int wheel_pixels_ = 0;
    // The caret's rectangle as last placed or drawn, for the input method's query.
    QRect placed_caret_;
};

} // namespace korvath::app
