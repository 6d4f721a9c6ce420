#include "app/log/log_accessible.h"

#include "app/log/log_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

namespace korvath::app {

namespace {

// Offsets are those of the shown text (LogText). A line, for a screen reader, is a screen row:
// what Up and Down move by. The text is read from the text, its rows from the layout, the caret
// and the selection from the caret; the box itself is asked only where a character is on screen.
class LogAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LogAccessible(LogView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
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

    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }

    void selection(int selection_index, int* start_offset, int* end_offset) const override {
        *start_offset = 0;
        *end_offset = 0;
        if (selection_index == 0 && caret().has_selection()) {
            const auto [start, end] = caret().selection();
            *start_offset = to_int(start);
            *end_offset = to_int(end);
        }
    }
    int selectionCount() const override { return caret().has_selection() ? 1 : 0; }
    void addSelection(int start_offset, int end_offset) override {
        caret().select(start_offset, end_offset);
    }
    void removeSelection(int selection_index) override {
        if (selection_index == 0) {
            const qsizetype at = caret().caret_offset();
            caret().select(at, at);
        }
    }
    void setSelection(int selection_index, int start_offset, int end_offset) override {
        if (selection_index == 0) {
            caret().select(start_offset, end_offset);
        }
    }
    int cursorPosition() const override { return to_int(caret().caret_offset()); }
    void setCursorPosition(int position) override { caret().select(position, position); }

    QString text(int start_offset, int end_offset) const override {
        return log_text().text_between(start_offset, end_offset);
    }
    int characterCount() const override { return to_int(log_text().character_count()); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                         int* end_offset) const override {
        LogText::Span span;
        const bool found = segment(offset, boundary, span);
        *start_offset = found ? to_int(span.first) : -1;
        *end_offset = found ? to_int(span.second) : -1;
        return found ? log_text().text_between(span.first, span.second) : QString();
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                             int* end_offset) const override {
        LogText::Span span;
        if (segment(offset, boundary, span) && span.first > 0) {
            return textAtOffset(to_int(span.first - 1), boundary, start_offset, end_offset);
        }
        *start_offset = -1;
        *end_offset = -1;
        return {};
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                            int* end_offset) const override {
        LogText::Span span;
        if (segment(offset, boundary, span) && span.second < log_text().character_count() &&
            span.second > offset) {
            return textAtOffset(to_int(span.second), boundary, start_offset, end_offset);
        }
        *start_offset = -1;
        *end_offset = -1;
        return {};
    }

    QRect characterRect(int offset) const override {
        const QRect rect = view().character_rect(offset);
        if (rect.isEmpty()) {
            return {};
        }
        return {view().viewport()->mapToGlobal(rect.topLeft()), rect.size()};
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = view().viewport()->mapFromGlobal(point);
        if (!view().viewport()->rect().contains(local)) {
            return -1;
        }
        return to_int(view().offset_at(local));
    }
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
    LogView& view() const { return *static_cast<LogView*>(widget()); }
    const LogText& log_text() const { return view().text(); }
    LogCaret& caret() const { return view().caret(); }

    // The piece of text around the offset: its screen row (with the line feed after a line's
    // last row), its word or the gap between words, its character (a whole grapheme), or its
    // log line for sentences and paragraphs. Found within the offset's line alone, so that a
    // long log is never made into one text for it.
    bool segment(qsizetype offset, QAccessible::TextBoundaryType boundary,
                 LogText::Span& span) const {
        const LogText& text = log_text();
        const qsizetype count = text.character_count();
        if (offset == -2) { // the caret, by the interface's convention
            offset = caret().caret_offset();
        }
        if (offset < 0 || offset > count) {
            return false;
        }
        if (boundary == QAccessible::NoBoundary) {
            span = {0, count};
            return true;
        }
        if (text.line_count() == 0) {
            span = {0, 0};
            return true;
        }
        const LogText::Position at = text.position_at(offset);
        const QString& line = text.line(at.line);
        const auto [line_start, line_end] = text.line_span(at.line);
        switch (boundary) {
        case QAccessible::CharBoundary: {
            // From inside a grapheme (a combining mark, a surrogate pair's second half), the
            // whole grapheme: reading back by characters lands there.
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
            finder.setPosition(at.column);
            const qsizetype start = finder.isAtBoundary() ? at.column : finder.toPreviousBoundary();
            finder.setPosition(at.column);
            const qsizetype next = finder.toNextBoundary();
            span = {line_start + std::max<qsizetype>(0, start),
                    next < 0 ? std::min(count, offset + 1) : line_start + next};
            return true;
        }
        case QAccessible::WordBoundary:
            // At the line's end: the line feed itself.
            span = at.column < line.size() ? text.word_span(offset)
                                           : LogText::Span{line_start + line.size(), line_end};
            return true;
        case QAccessible::LineBoundary:
            span = view().layout().row_span(offset, offset == caret().caret_offset() &&
                                                        caret().at_row_end());
            return true;
        default: // sentences and paragraphs: a log line is each of them
            span = {line_start, line_end};
            return true;
        }
    }
};

QAccessibleInterface* make_log_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(LogView::staticMetaObject.className())) {
        if (auto* view = qobject_cast<LogView*>(object)) {
            return new LogAccessible(view);
        }
    }
    return nullptr;
}

} // namespace

void install_log_accessible() {
    static const bool kInstalled = [] {
        QAccessible::installFactory(&make_log_accessible);
        return true;
    }();
    Q_UNUSED(kInstalled);
}

} // namespace korvath::app
