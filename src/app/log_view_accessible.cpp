/*
 * Lets screen readers read a LogView as a read-only multi-line text box. A factory registered with
 * QAccessible builds the interface when Qt asks for one for a view. The interface keeps no text or
 * selection of its own: its queries and changes go to the view, with the view's wide offsets
 * narrowed to the interface's int on the way out. The reads at, before and after an offset share
 * one search for the piece of text around it. Registration has to come before a view's interface
 * is first requested, because Qt keeps the interface it made.
 */
#include "app/log_view_accessible.h"

#include "app/log_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <limits>

namespace korvath::app {

namespace {

// Offsets past 2147483647 stay at that value rather than wrap to negative ones. Negative input
// becomes 0, so the -1 that means "no such piece" has to be written without this function.
int to_int(qsizetype value) {
    return static_cast<int>(std::clamp<qsizetype>(value, 0, std::numeric_limits<int>::max()));
}

// Offsets are those of LogView::plain_text(). A line, for a screen reader, is a screen row: what
// Up and Down move by.
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // The role is that of a text box; state() then marks it as one that can't be edited.
    explicit LogViewAccessible(LogView* view)
        : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            // The cast matters: the text interface is the second base, so its address differs from
            // that of the object, and a void pointer can't be adjusted later.
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.editable = false;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    // The text(int, int) below would hide the inherited overload of the same name; this override
    // keeps both callable on the class.
    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }

    void selection(int selection_index, int* start_offset, int* end_offset) const override {
        *start_offset = 0;
        *end_offset = 0;
        // A selection made backward is put in order: anchor 12 and caret 5 are reported as 5 to
        // 12. Any index but 0 gets an empty range.
        if (selection_index == 0 && view().has_selection()) {
            const qsizetype anchor = view().anchor_offset();
            const qsizetype caret = view().caret_offset();
            *start_offset = to_int(std::min(anchor, caret));
            *end_offset = to_int(std::max(anchor, caret));
        }
    }
    int selectionCount() const override { return view().has_selection() ? 1 : 0; }
    // The view holds one selection, so adding one replaces what was selected.
    void addSelection(int start_offset, int end_offset) override {
        view().select(start_offset, end_offset);
    }
    void removeSelection(int selection_index) override {
        if (selection_index == 0) {
            const qsizetype caret = view().caret_offset();
            // Collapses the selection onto the caret, which keeps its place.
            view().select(caret, caret);
        }
    }
    void setSelection(int selection_index, int start_offset, int end_offset) override {
        if (selection_index == 0) {
            view().select(start_offset, end_offset);
        }
    }
    int cursorPosition() const override { return to_int(view().caret_offset()); }
    void setCursorPosition(int position) override { view().select(position, position); }

    QString text(int start_offset, int end_offset) const override {
        return view().text_between(start_offset, end_offset);
    }
    int characterCount() const override { return to_int(view().character_count()); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                         int* end_offset) const override {
        LogView::Span span;
        const bool found = segment(offset, boundary, span);
        *start_offset = found ? to_int(span.first) : -1;
        *end_offset = found ? to_int(span.second) : -1;
        return found ? view().text_between(span.first, span.second) : QString();
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                             int* end_offset) const override {
        LogView::Span span;
        // The piece before is the one that holds the unit just ahead of this piece's start. In
        // "ab\ncd" by paragraph, offset 4 lies in 3 to 5, so offset 2 is looked up and gives 0 to
        // 3. A piece that starts at 0 has none before it.
        if (segment(offset, boundary, span) && span.first > 0) {
            return textAtOffset(to_int(span.first - 1), boundary, start_offset, end_offset);
        }
        *start_offset = -1;
        *end_offset = -1;
        return {};
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                            int* end_offset) const override {
        LogView::Span span;
        // A piece that reaches the text's end has none after it. The last test demands that the
        // piece end beyond the offset, so that the step goes forward.
        if (segment(offset, boundary, span) && span.second < view().character_count() &&
            span.second > offset) {
            return textAtOffset(to_int(span.second), boundary, start_offset, end_offset);
        }
        *start_offset = -1;
        *end_offset = -1;
        return {};
    }

    QRect characterRect(int offset) const override {
        const QRect rect = view().character_rect(offset);
        // An off-screen character stays an empty rectangle; mapped to the screen, it would seem to
        // have a place.
        if (rect.isEmpty()) {
            return {};
        }
        return {view().viewport()->mapToGlobal(rect.topLeft()), rect.size()};
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = view().viewport()->mapFromGlobal(point);
        // Points outside the viewport are answered here with -1, so offset_at() is asked only
        // about points within it.
        if (!view().viewport()->rect().contains(local)) {
            return -1;
        }
        return to_int(view().offset_at(local));
    }
    // Only the start is brought into view, so a long substring may still run off the box.
    void scrollToSubstring(int start_index, int /*end_index*/) override {
        view().ensure_visible(start_index);
    }
    // One run of the same attributes: the whole text.
    QString attributes(int /*offset*/, int* start_offset, int* end_offset) const override {
        *start_offset = 0;
        *end_offset = characterCount();
        return {};
    }

private:
    // The cast holds because the constructor accepts only a LogView. The reference is mutable,
    // since lookups such as row_span() and character_rect() aren't const in the view.
    LogView& view() const { return *static_cast<LogView*>(widget()); }

    // The piece of text around the offset: its screen row (with the line feed after a line's
    // last row), its word or the gap between words, its character (a whole grapheme), or its
    // log line for sentences and paragraphs. Found within the offset's line alone, so that a
    // long log is never made into one text for it.
    bool segment(qsizetype offset, QAccessible::TextBoundaryType boundary,
                 LogView::Span& span) const {
        LogView& v = view();
        const qsizetype count = v.character_count();
        if (offset == -2) { // the caret, by the interface's convention
            offset = v.caret_offset();
        }
        // An offset equal to the count is valid: the caret can stand after the last character.
        if (offset < 0 || offset > count) {
            return false;
        }
        if (boundary == QAccessible::NoBoundary) {
            span = {0, count};
            return true;
        }
        // With no lines there is no position to look up; the answer is a found but empty piece at
        // 0, not a failure.
        if (v.line_count() == 0) {
            span = {0, 0};
            return true;
        }
        const LogView::Position at = v.position_at(offset);
        const QString& line = v.line(at.line);
        const qsizetype line_start = v.offset_of({at.line, 0});
        const qsizetype line_end = line_start + line.size();
        // The last line has no line feed after it, so its pieces end at line_end and the others'
        // one further. In "ab\ncd" the lines span 0 to 3 and 3 to 5.
        const bool last = at.line + 1 == v.line_count();
        switch (boundary) {
        case QAccessible::CharBoundary: {
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
            finder.setPosition(at.column);
            const qsizetype next = finder.toNextBoundary();
            // At the line's end the finder returns -1, and the character is the line feed, one
            // unit long. At the end of the whole text the cap at count leaves an empty piece.
            span = {offset, next < 0 ? std::min(count, offset + 1) : line_start + next};
            return true;
        }
        case QAccessible::WordBoundary:
            // At the line's end: the line feed itself.
            span = at.column < line.size()
                       ? v.word_span(offset)
                       : LogView::Span{line_end, last ? line_end : line_end + 1};
            return true;
        case QAccessible::LineBoundary:
            span = v.row_span(offset);
            return true;
        default: // sentences and paragraphs: a log line is each of them
            span = {line_start, last ? line_end : line_end + 1};
            return true;
        }
    }
};

// Qt tries the factories with the class names up the object's inheritance chain, so the exact
// comparison also serves subclasses. A null return lets Qt go on looking; a returned interface
// belongs to Qt.
QAccessibleInterface* log_view_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(LogView::staticMetaObject.className())) {
        if (auto* view = qobject_cast<LogView*>(object)) {
            return new LogViewAccessible(view);
        }
    }
    return nullptr;
}

} // namespace

void install_log_view_accessible() {
    // The static's initializer runs once, so repeated calls register the factory a single time.
    static const bool kInstalled = [] {
        QAccessible::installFactory(&log_view_accessible);
        return true;
    }();
    Q_UNUSED(kInstalled);
}

} // namespace korvath::app
