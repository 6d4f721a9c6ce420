// The run log's text box: a read-only view of many lines that keeps them as they come and lays
// out only the lines it shows, so that adding a line costs little more than storing it. The
// user scrolls by screen rows, selects with the mouse and the keyboard, and copies, as in a
// read-only text box of the system; screen readers read it as a read-only multi-line text (its
// accessible interface: log_view_accessible.h).
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QStringList>
#include <QTextLine>
#include <compare>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class QMenu;
class QTextLayout;

namespace korvath::app {

class LogView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // A place in the text: a line and a UTF-16 position within it.
    struct Position {
        qsizetype line = 0;
        qsizetype column = 0;
        friend auto operator<=>(const Position&, const Position&) = default;
    };
    // A start and an end offset in the whole text.
    using Span = std::pair<qsizetype, qsizetype>;

    // Space between the box's edges and the text.
    static constexpr int kMargin = 4;
    // How often, at the most, the scroll bar follows lines as they come. Each of its moves is an
    // accessibility event; one for every batch of lines flooded screen readers in long runs.
    static constexpr int kBarFollowMs = 250;

    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    // Adds the lines after the last one. The caret follows the newest line unless the user holds
    // a selection.
    void append_lines(const QStringList& lines);
    void clear();

    qsizetype line_count() const noexcept { return static_cast<qsizetype>(starts_.size()); }
    const QString& line(qsizetype index) const { return lines_[index]; }
    // The whole text: the lines joined by line feeds. Offsets count UTF-16 units in it.
    QString plain_text() const;
    qsizetype character_count() const noexcept;
    QString text_between(qsizetype start, qsizetype end) const;
    qsizetype offset_of(Position position) const;
    Position position_at(qsizetype offset) const;

    QString selected_text() const;
    bool has_selection() const noexcept { return anchor_ != caret_; }
    qsizetype caret_offset() const { return offset_of(caret_); }
    qsizetype anchor_offset() const { return offset_of(anchor_); }
    // Selects from anchor to caret (offsets, kept within the text); the caret is where the
    // keyboard goes on from.
    void select(qsizetype anchor, qsizetype caret);
    void select_all();
    // The selection to the clipboard.
    void copy() const;

    // Shows the last row of the last line at the bottom of the box.
    void scroll_to_end();
    // Scroll as little as needed to show the caret's row, or the row of an offset.
    void ensure_caret_visible();
    void ensure_visible(qsizetype offset);
    // How many rows the line takes when wrapped at the box's width.
    int row_count(qsizetype line);
    // The screen row that holds the offset, as offsets: the row's text, with the line feed after
    // the last row of a line.
    Span row_span(qsizetype offset);
    // The word, or the run of spaces or punctuation, around the offset, within its line.
    Span word_span(qsizetype offset) const;
    // Where a character is drawn and which character is drawn at a point, in the viewport's
    // coordinates (an empty rectangle for a character not on screen).
    QRect character_rect(qsizetype offset);
    QRect caret_rect();
    qsizetype offset_at(QPoint point);

    // The right-click menu: copy and select all, in Polish. The caller owns it.
    QMenu* create_context_menu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    // The caret's moves by keys.
    enum class Move { kCharacter, kWord, kRow, kPage, kRowEdge, kTextEdge };
    // What a drag selects by: as the press began it.
    enum class Unit { kCharacter, kWord, kLine };
    // When the scroll bar is told: at once (the user's moves), or at most every so often (the
    // lines that come in a run).
    enum class Pace { kNow, kPaced };
    // A row of a line, the line's rows counted from 0.
    struct Row {
        qsizetype line = 0;
        int row = 0;
    };
    struct Laid {
        std::unique_ptr<QTextLayout> layout;
        int height = 0;
    };
    // A row on screen and its top in the viewport.
    struct ShownRow {
        QTextLine row;
        int top = 0;
    };

    // The line laid out at the box's width, from the cache or anew; its row count corrects
    // the estimate the line was counted with.
    Laid& laid(qsizetype line);
    // Drops the cached layouts when there are too many (only between uses of them).
    void trim_layouts();
    int text_width() const;
    // The rows that fit in the box, of the font's row height.
    int page_rows() const;
    // The estimate of a line's rows before it is laid out.
    int estimated_rows(const QString& text) const;
    // Forgets every layout and estimate (the width or the font changed).
    void relayout();
    // Lays out lines from the last one upward until they fill the box, so that the end of the
    // text is counted exactly; the one loop that fills the box upward.
    void settle_end();
    // Rows before a row, over the whole text, and the row at such a count.
    qsizetype rows_before(Row row) const;
    Row row_at(qsizetype rows) const;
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
    // The row that the caret is drawn on: at a wrapped row's end it belongs to the row it ends.
    int row_of(Position position, bool at_row_end);
    Position position_at_point(QPoint point, bool* at_row_end = nullptr);
    Position clamp(Position position) const;

    void set_selection(Position anchor, Position caret, bool at_row_end = false);
    void move_caret(Position to, bool keep_anchor, bool at_row_end = false);
    Position moved(Move move, int direction, bool* at_row_end);
    Position character_step(int direction);
    Position row_step(int rows, bool* at_row_end);
    Position row_edge(int direction, bool* at_row_end);
    Position word_step(Position from, int direction) const;
    // A log line with the line feed after it.
    Span line_span(qsizetype line) const;
    // Selects from the drag's first unit to the unit at the point.
    void extend_drag(QPoint point);
    void open_menu(QPoint global);
    void restart_blink();
    void selection_changed();
    void caret_moved();
    // The selection to the X11 primary selection, where the system has one.
    void publish_selection() const;

    QStringList lines_;
    // Where each line begins in the whole text.
    std::vector<qsizetype> starts_;
    // How many rows come before each line (exact where laid out, estimated elsewhere), and the
    // whole text's rows last.
    std::vector<qsizetype> rows_before_;
    Position anchor_;
    Position caret_;
    // The caret stands at the end of a wrapped row, not at the start of the next (End there).
    bool caret_at_row_end_ = false;
    // Where Up and Down keep the caret across rows of other lengths.
    qreal goal_x_ = -1;
    // The scroll position: the row shown at the top of the box. The scroll bar's value counts
    // the rows before it; its page is the rows the box holds.
    Row top_;
    // Set while the view moves the bar itself, so that the bar's echo leaves the view be.
    bool scrolling_ = false;
    // The thumb's pace while lines come, and whether it waits behind the view.
    QBasicTimer bar_follow_;
    bool bar_behind_ = false;

    bool dragging_ = false;
    Unit drag_unit_ = Unit::kCharacter;
    Span drag_origin_;
    QPoint drag_point_;
    QBasicTimer drag_scroll_;
    QBasicTimer triple_click_;
    QPoint double_click_point_;
    QBasicTimer blink_;
    bool caret_on_ = true;
    int wheel_pixels_ = 0;

    std::unordered_map<qsizetype, Laid> layouts_;
    int laid_width_ = -1;
    // Characters of the font's average width that fill a row, for estimates; a row's height.
    qsizetype row_characters_ = 1;
    int row_height_ = 1;
};

} // namespace korvath::app
