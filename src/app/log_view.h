// The run log's text box: a read-only view of many lines that keeps them as they come and lays
// out only the lines it shows, so that adding a line costs little more than storing it. The
// user scrolls, selects with the mouse and the keyboard, and copies; screen readers read it as a
// read-only multi-line text (its accessible interface is made in log_view.cpp).
#pragma once

#include <QAbstractScrollArea>
#include <QStringList>
#include <compare>
#include <memory>
#include <unordered_map>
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

    // Space between the box's edges and the text.
    static constexpr int kMargin = 4;

    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    // Adds the lines after the last one.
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

    // Shows the last line at the bottom of the box.
    void scroll_to_end();
    // Scrolls as little as needed to show the line whole.
    void ensure_visible(qsizetype line);
    // How many rows the line takes when wrapped at the box's width.
    int row_count(qsizetype line);
    // Where a character is drawn and which character is drawn at a point, in the viewport's
    // coordinates (an empty rectangle for a character not on screen).
    QRect character_rect(qsizetype offset);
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
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Laid {
        std::unique_ptr<QTextLayout> layout;
        int height = 0;
    };

    // The line laid out at the box's width, from the cache or anew.
    Laid& laid(qsizetype line);
    int line_height(qsizetype line) { return laid(line).height; }
    int text_width() const;
    // Forgets every layout (the width or the font changed) and sets the scroll range anew.
    void relayout();
    void update_range();
    // The first line that, shown at the top, leaves the last line whole at the bottom.
    qsizetype last_top();
    qsizetype top_line() const;
    // The top of a shown line in the viewport, or -1 when it is not shown.
    int line_top(qsizetype line);
    Position position_at_point(QPoint point);
    Position clamp(Position position) const;
    void move_caret(Position to, bool keep_anchor);
    // The caret one row up or down, at the same x where a row is there.
    Position row_step(Position from, int rows);
    Position page_step(Position from, int direction);
    Position word_step(Position from, int direction) const;
    void selection_changed();
    void caret_moved();

    QStringList lines_;
    // Where each line begins in the whole text.
    std::vector<qsizetype> starts_;
    Position anchor_;
    Position caret_;
    bool dragging_ = false;
    std::unordered_map<qsizetype, Laid> layouts_;
    int laid_width_ = -1;
    bool resizing_ = false;
};

} // namespace korvath::app
