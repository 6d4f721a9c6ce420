#include "app/log_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace korvath::app {

namespace {

// Layouts kept for lines laid out before; past this many, they are dropped and the lines on
// screen laid out again.
constexpr std::size_t kKeptLayouts = 400;

int to_int(qsizetype value) {
    return static_cast<int>(std::clamp<qsizetype>(value, 0, std::numeric_limits<int>::max()));
}

// What a screen reader gets: a read-only multi-line text, read by lines, words and characters,
// with its caret and selection. Offsets are those of LogView::plain_text().
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LogViewAccessible(LogView* view)
        : QAccessibleWidget(view, QAccessible::EditableText) {}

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
        if (selection_index == 0 && view().has_selection()) {
            const qsizetype anchor = view().anchor_offset();
            const qsizetype caret = view().caret_offset();
            *start_offset = to_int(std::min(anchor, caret));
            *end_offset = to_int(std::max(anchor, caret));
        }
    }
    int selectionCount() const override { return view().has_selection() ? 1 : 0; }
    void addSelection(int start_offset, int end_offset) override {
        view().select(start_offset, end_offset);
    }
    void removeSelection(int selection_index) override {
        if (selection_index == 0) {
            const qsizetype caret = view().caret_offset();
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
        qsizetype start = 0;
        qsizetype end = 0;
        const bool found = segment(offset, boundary, start, end);
        *start_offset = found ? to_int(start) : -1;
        *end_offset = found ? to_int(end) : -1;
        return found ? view().text_between(start, end) : QString();
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                             int* end_offset) const override {
        qsizetype start = 0;
        qsizetype end = 0;
        if (segment(offset, boundary, start, end) && start > 0) {
            return textAtOffset(to_int(start - 1), boundary, start_offset, end_offset);
        }
        *start_offset = -1;
        *end_offset = -1;
        return {};
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                            int* end_offset) const override {
        qsizetype start = 0;
        qsizetype end = 0;
        if (segment(offset, boundary, start, end) && end < view().character_count() &&
            end > offset) {
            return textAtOffset(to_int(end), boundary, start_offset, end_offset);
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
        view().ensure_visible(view().position_at(start_index).line);
    }
    // One run of the same attributes: the whole text.
    QString attributes(int /*offset*/, int* start_offset, int* end_offset) const override {
        *start_offset = 0;
        *end_offset = characterCount();
        return {};
    }

private:
    LogView& view() const { return *static_cast<LogView*>(widget()); }

    // The piece of text around the offset: its line (with the line feed that ends it), its
    // word or the gap between words, or its character. Found within the offset's line alone, so
    // that a long log is never made into one text for it.
    bool segment(qsizetype offset, QAccessible::TextBoundaryType boundary, qsizetype& start,
                 qsizetype& end) const {
        const LogView& v = view();
        const qsizetype count = v.character_count();
        if (offset == -2) { // the caret, by the interface's convention
            offset = v.caret_offset();
        }
        if (offset < 0 || offset > count) {
            return false;
        }
        if (boundary == QAccessible::NoBoundary) {
            start = 0;
            end = count;
            return true;
        }
        if (v.line_count() == 0) {
            start = end = 0;
            return true;
        }
        const LogView::Position at = v.position_at(offset);
        const QString& line = v.line(at.line);
        const qsizetype line_start = v.offset_of({at.line, 0});
        const qsizetype line_end = line_start + line.size();
        const bool last = at.line + 1 == v.line_count();
        if (boundary == QAccessible::CharBoundary) {
            start = offset;
            end = std::min(count, offset + 1);
            if (at.column < line.size() && line[at.column].isHighSurrogate() &&
                at.column + 1 < line.size() && line[at.column + 1].isLowSurrogate()) {
                end = offset + 2;
            }
            return true;
        }
        if (boundary == QAccessible::WordBoundary && at.column < line.size()) {
            QTextBoundaryFinder finder(QTextBoundaryFinder::Word, line);
            finder.setPosition(at.column);
            qsizetype word_start = at.column;
            if (!finder.isAtBoundary()) {
                word_start = std::max<qsizetype>(0, finder.toPreviousBoundary());
                finder.setPosition(at.column);
            }
            const qsizetype word_end = finder.toNextBoundary();
            start = line_start + word_start;
            end = line_start + (word_end < 0 ? line.size() : word_end);
            return true;
        }
        if (boundary == QAccessible::WordBoundary) { // the line feed itself
            start = line_end;
            end = last ? line_end : line_end + 1;
            return true;
        }
        // Lines, sentences and paragraphs: a log line is each of them.
        start = line_start;
        end = last ? line_end : line_end + 1;
        return true;
    }
};

QAccessibleInterface* log_view_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(LogView::staticMetaObject.className())) {
        if (auto* view = qobject_cast<LogView*>(object)) {
            return new LogViewAccessible(view);
        }
    }
    return nullptr;
}

} // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
    static const bool kFactoryInstalled = [] {
        QAccessible::installFactory(&log_view_accessible);
        return true;
    }();
    Q_UNUSED(kFactoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    update_range();
}

LogView::~LogView() = default;

void LogView::append_lines(const QStringList& lines) {
    if (lines.isEmpty()) {
        return;
    }
    const qsizetype inserted_at = character_count();
    qsizetype next = starts_.empty() ? 0 : inserted_at + 1;
    starts_.reserve(starts_.size() + static_cast<std::size_t>(lines.size()));
    for (const QString& line : lines) {
        starts_.push_back(next);
        next += line.size() + 1;
    }
    const bool first = lines_.isEmpty();
    // The caret follows the newest line, as an edit box's does when text is added at its end,
    // unless the user holds a selection.
    const bool follow = !has_selection();
    lines_.append(lines);
    if (follow) {
        caret_ = anchor_ = {line_count() - 1, lines_.back().size()};
    }
    update_range();
    viewport()->update();
    if (QAccessible::isActive()) {
        QString inserted = lines.join(QLatin1Char('\n'));
        if (!first) {
            inserted.prepend(QLatin1Char('\n'));
        }
        QAccessibleTextInsertEvent event(this, to_int(inserted_at), inserted);
        event.setCursorPosition(to_int(caret_offset()));
        QAccessible::updateAccessibility(&event);
    }
}

void LogView::clear() {
    const QString removed = QAccessible::isActive() ? plain_text() : QString();
    lines_.clear();
    starts_.clear();
    anchor_ = caret_ = {};
    layouts_.clear();
    update_range();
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
    const bool had_selection = has_selection();
    anchor_ = position_at(anchor);
    caret_ = position_at(caret);
    if (had_selection || has_selection()) {
        selection_changed();
    }
    caret_moved();
    viewport()->update();
}

void LogView::select_all() {
    select(0, character_count());
}

void LogView::copy() const {
    if (has_selection()) {
        QGuiApplication::clipboard()->setText(selected_text());
    }
}

void LogView::scroll_to_end() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogView::ensure_visible(qsizetype line) {
    if (line_count() == 0) {
        return;
    }
    line = std::clamp<qsizetype>(line, 0, line_count() - 1);
    if (line < top_line()) {
        verticalScrollBar()->setValue(to_int(line));
        return;
    }
    const int room = viewport()->height() - 2 * kMargin;
    qsizetype top = line;
    int used = line_height(line);
    while (top > top_line() && used + line_height(top - 1) <= room) {
        --top;
        used += line_height(top);
    }
    if (top > top_line()) {
        verticalScrollBar()->setValue(to_int(top));
    }
}

int LogView::row_count(qsizetype line) {
    return laid(line).layout->lineCount();
}

QRect LogView::character_rect(qsizetype offset) {
    if (line_count() == 0) {
        return {};
    }
    const Position at = position_at(offset);
    const int top = line_top(at.line);
    if (top < 0) {
        return {};
    }
    const QTextLayout& layout = *laid(at.line).layout;
    const QTextLine row = layout.lineForTextPosition(static_cast<int>(at.column));
    if (!row.isValid()) {
        return {};
    }
    const qreal x = row.cursorToX(static_cast<int>(at.column));
    const bool in_row = at.column < row.textStart() + row.textLength();
    const qreal next = in_row ? row.cursorToX(static_cast<int>(at.column + 1))
                              : x + QFontMetricsF(font()).averageCharWidth();
    return QRectF(kMargin + x, top + row.y(), std::max<qreal>(1, next - x), row.height())
        .toAlignedRect();
}

qsizetype LogView::offset_at(QPoint point) {
    return offset_of(position_at_point(point));
}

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

LogView::Laid& LogView::laid(qsizetype line) {
    const int width = text_width();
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
    qreal y = 0;
    for (QTextLine row = entry.layout->createLine(); row.isValid();
         row = entry.layout->createLine()) {
        row.setLineWidth(width);
        row.setPosition(QPointF(0, y));
        y += row.height();
    }
    entry.layout->endLayout();
    entry.height = std::max(1, static_cast<int>(std::ceil(y)));
    return layouts_.emplace(line, std::move(entry)).first->second;
}

int LogView::text_width() const {
    return std::max(1, viewport()->width() - 2 * kMargin);
}

void LogView::relayout() {
    layouts_.clear();
    laid_width_ = -1;
    update_range();
    viewport()->update();
}

void LogView::update_range() {
    if (layouts_.size() > kKeptLayouts) {
        layouts_.clear();
    }
    QScrollBar* bar = verticalScrollBar();
    const bool at_end = bar->value() == bar->maximum();
    const int rows = (viewport()->height() - 2 * kMargin) / std::max(1, fontMetrics().height());
    bar->setPageStep(std::max(1, rows));
    bar->setRange(0, to_int(last_top()));
    if (at_end && resizing_) {
        bar->setValue(bar->maximum());
    }
}

qsizetype LogView::last_top() {
    if (line_count() == 0) {
        return 0;
    }
    const int room = viewport()->height() - 2 * kMargin;
    qsizetype top = line_count() - 1;
    int used = line_height(top);
    while (top > 0 && used + line_height(top - 1) <= room) {
        --top;
        used += line_height(top);
    }
    return top;
}

qsizetype LogView::top_line() const {
    return verticalScrollBar()->value();
}

int LogView::line_top(qsizetype line) {
    if (line < top_line()) {
        return -1;
    }
    int y = kMargin;
    for (qsizetype i = top_line(); i < line; ++i) {
        y += line_height(i);
        if (y >= viewport()->height()) {
            return -1;
        }
    }
    return y;
}

LogView::Position LogView::position_at_point(QPoint point) {
    if (line_count() == 0) {
        return {};
    }
    qsizetype line = top_line();
    int y = kMargin;
    while (line + 1 < line_count() && point.y() >= y + line_height(line)) {
        y += line_height(line);
        ++line;
    }
    const QTextLayout& layout = *laid(line).layout;
    QTextLine row = layout.lineAt(layout.lineCount() - 1);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine candidate = layout.lineAt(i);
        if (point.y() - y < candidate.y() + candidate.height()) {
            row = candidate;
            break;
        }
    }
    return {line, row.xToCursor(point.x() - kMargin)};
}

LogView::Position LogView::clamp(Position position) const {
    if (lines_.isEmpty()) {
        return {};
    }
    position.line = std::clamp<qsizetype>(position.line, 0, line_count() - 1);
    position.column = std::clamp<qsizetype>(position.column, 0, lines_[position.line].size());
    return position;
}

void LogView::move_caret(Position to, bool keep_anchor) {
    const bool had_selection = has_selection();
    caret_ = clamp(to);
    if (!keep_anchor) {
        anchor_ = caret_;
    }
    ensure_visible(caret_.line);
    viewport()->update();
    if (had_selection || has_selection()) {
        selection_changed();
    }
    caret_moved();
}

LogView::Position LogView::row_step(Position from, int rows) {
    if (line_count() == 0) {
        return {};
    }
    const QTextLayout* layout = laid(from.line).layout.get();
    const QTextLine row = layout->lineForTextPosition(static_cast<int>(from.column));
    const qreal x = row.isValid() ? row.cursorToX(static_cast<int>(from.column)) : 0;
    qsizetype line = from.line;
    qsizetype target = (row.isValid() ? row.lineNumber() : 0) + rows;
    while (target < 0) {
        if (line == 0) {
            return {0, 0};
        }
        --line;
        target += row_count(line);
    }
    while (target >= row_count(line)) {
        if (line + 1 >= line_count()) {
            return {line, lines_[line].size()};
        }
        target -= row_count(line);
        ++line;
    }
    return {line, laid(line).layout->lineAt(static_cast<int>(target)).xToCursor(x)};
}

LogView::Position LogView::page_step(Position from, int direction) {
    return row_step(from, direction * verticalScrollBar()->pageStep());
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
        if (finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem)) {
            return {from.line, at};
        }
    }
}

void LogView::selection_changed() {
    if (QAccessible::isActive()) {
        const qsizetype anchor = anchor_offset();
        const qsizetype caret = caret_offset();
        QAccessibleTextSelectionEvent event(this, to_int(std::min(anchor, caret)),
                                            to_int(std::max(anchor, caret)));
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

void LogView::paintEvent(QPaintEvent* event) {
    if (layouts_.size() > kKeptLayouts) {
        layouts_.clear();
    }
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.setPen(colours.color(QPalette::Text));
    const Position from = std::min(anchor_, caret_);
    const Position to = std::max(anchor_, caret_);
    const int bottom = std::min(viewport()->height(), event->rect().bottom() + 1);
    const bool caret_shown = hasFocus();
    int y = kMargin;
    for (qsizetype line = top_line(); line < line_count() && y < bottom; ++line) {
        Laid& entry = laid(line);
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
            if (caret_shown && line == caret_.line) {
                entry.layout->drawCursor(&painter, QPointF(kMargin, y),
                                         static_cast<int>(caret_.column));
            }
        }
        y += entry.height;
    }
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    resizing_ = true;
    relayout();
    resizing_ = false;
}

void LogView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    viewport()->update();
}

void LogView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        select_all();
        return;
    }
    struct Move {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        int kind; // 0 char, 1 word, 2 row, 3 page, 4 row's start or end, 5 text's start or end
        int direction;
    };
    static const Move kMoves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, 0, 1},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, 0, -1},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, 1, 1},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, 1, -1},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, 2, 1},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, 2, -1},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, 3, 1},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, 3, -1},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, 4, -1},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, 4, 1},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, 5, -1},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, 5, 1},
    };
    for (const Move& m : kMoves) {
        const bool keep_anchor = event->matches(m.select);
        if (!keep_anchor && !event->matches(m.move)) {
            continue;
        }
        if (line_count() == 0) {
            return;
        }
        Position to = caret_;
        switch (m.kind) {
        case 0:
            to = position_at(caret_offset() + m.direction);
            break;
        case 1:
            to = word_step(caret_, m.direction);
            break;
        case 2:
            to = row_step(caret_, m.direction);
            break;
        case 3:
            to = page_step(caret_, m.direction);
            break;
        case 4: {
            const QTextLine row =
                laid(caret_.line).layout->lineForTextPosition(static_cast<int>(caret_.column));
            if (row.isValid()) {
                to.column = m.direction < 0 ? row.textStart() : row.textStart() + row.textLength();
                // A wrapped row ends before the space it broke at.
                if (m.direction > 0 && to.column < lines_[caret_.line].size() && to.column > 0 &&
                    lines_[caret_.line][to.column - 1].isSpace()) {
                    --to.column;
                }
            }
            break;
        }
        default:
            to = m.direction < 0 ? Position{} : position_at(character_count());
            break;
        }
        move_caret(to, keep_anchor);
        return;
    }
    event->ignore();
}

bool LogView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void LogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragging_ = true;
    move_caret(position_at_point(event->position().toPoint()),
               event->modifiers().testFlag(Qt::ShiftModifier));
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !event->buttons().testFlag(Qt::LeftButton)) {
        return;
    }
    QPoint at = event->position().toPoint();
    // Dragging past the top or bottom scrolls on a line at a time.
    if (at.y() < 0) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
        at.setY(0);
    } else if (at.y() >= viewport()->height()) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
        at.setY(viewport()->height() - 1);
    }
    move_caret(position_at_point(at), true);
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragging_ = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (has_selection() && clipboard->supportsSelection()) {
        clipboard->setText(selected_text(), QClipboard::Selection);
    }
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || line_count() == 0) {
        event->ignore();
        return;
    }
    const Position at = position_at_point(event->position().toPoint());
    const QString& text = lines_[at.line];
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(at.column);
    const qsizetype start = finder.isAtBoundary() ? at.column : finder.toPreviousBoundary();
    finder.setPosition(at.column);
    const qsizetype end = finder.toNextBoundary();
    move_caret({at.line, std::max<qsizetype>(0, start)}, false);
    move_caret({at.line, end < 0 ? text.size() : end}, true);
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu(create_context_menu());
    menu->exec(event->globalPos());
}

void LogView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        relayout();
    }
}

} // namespace korvath::app
