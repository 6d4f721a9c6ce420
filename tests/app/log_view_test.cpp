// The run log's box alone, as a user's fingers and a screen reader meet it: keys on wrapped rows
// in a scrolled view, the mouse, the wheel and the scroll bar by screen rows, the keyboard's
// context menu, the caret's blink, and the accessibility events of a caret move.
#include "app/log/log_accessible.h"
#include "app/log/log_view.h"
#include "app/run_window.h"
#include "support/window_tests.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>
#include <QtGui/private/qguiapplication_p.h>
#include <QtTest>
#include <memory>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

using korvath::app::LogView;

namespace {

// Lines 0-9 short; 10 words that wrap; 11 digits that wrap inside one word; 12 a letter with a
// combining mark and a character beyond the basic plane; 13 right-to-left; 14-29 short.
QStringList fixture_lines() {
    QStringList lines;
    for (int i = 0; i < 10; ++i) {
        lines << QStringLiteral("Wiersz %1").arg(i);
    }
    lines << QStringLiteral("Kierunek 12: ") + QStringLiteral("numer ").repeated(24).trimmed();
    lines << QStringLiteral("1234567890").repeated(16);
    lines << QStringLiteral("ae\u0301\U0001F600b");
    lines << QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD");
    for (int i = 14; i < 30; ++i) {
        lines << QStringLiteral("Wiersz %1").arg(i);
    }
    return lines;
}

// The first lines of a run, and the size of the box in the main window.
QStringList start_lines() {
    return {QStringLiteral("Uruhomiono program: Korvath - by Quillmark Lunnvik - 2.0.2"),
            QStringLiteral("Wczytuję bazę pomocniczą. Może to potrwać kilka minut...")};
}
constexpr QSize kMemoSize(721, 281);

// The box in a window of its own, shown, with the lines added.
struct Box {
    explicit Box(const QStringList& lines, QSize size = {260, 124}) {
        window.resize(size);
        view = new LogView(&window);
        view->setGeometry(QRect(QPoint(), size));
        window.show();
        ok = QTest::qWaitForWindowExposed(&window);
        view->append_lines(lines);
        view->setFocus();
        QApplication::processEvents();
    }
    // The box's window made active and the box given the focus, as a click on it would.
    bool activate() {
        window.activateWindow();
        const bool active = QTest::qWaitForWindowActive(&window);
        view->setFocus();
        return active;
    }
    QWidget window;
    LogView* view = nullptr;
    bool ok = false;
};

// Where each screen row begins, laid out apart from the box at the box's text width: the rows a
// user sees.
struct Rows {
    explicit Rows(const LogView& view) {
        qsizetype start = 0;
        for (qsizetype line = 0; line < view.text().line_count(); ++line) {
            QTextLayout layout(view.text().line(line), view.font());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            std::vector<std::pair<int, int>> spans;
            for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
                row.setLineWidth(view.viewport()->width() - 2 * LogView::kMargin);
                spans.emplace_back(row.textStart(), row.textLength());
                all.push_back(start + row.textStart());
            }
            layout.endLayout();
            line_starts.push_back(start);
            rows.push_back(spans);
            start += view.text().line(line).size() + 1;
        }
    }
    // "line:row:index": a row ("last" for a line's last), an index within it ("end", "end-1").
    qsizetype offset(const QString& place) const {
        const QStringList parts = place.split(QLatin1Char(':'));
        const qsizetype line = parts[0].toInt();
        const auto& spans = rows[static_cast<std::size_t>(line)];
        const std::size_t row =
            parts[1] == QLatin1String("last") ? spans.size() - 1 : parts[1].toULong();
        const auto [start, length] = spans[row];
        const int index = parts[2] == QLatin1String("end")     ? length
                          : parts[2] == QLatin1String("end-1") ? length - 1
                                                               : parts[2].toInt();
        return line_starts[static_cast<std::size_t>(line)] + start + index;
    }
    // Where the place's row begins: the row it is drawn on.
    qsizetype row_start(const QString& place) const {
        const QStringList parts = place.split(QLatin1Char(':'));
        return offset(parts[0] + QLatin1Char(':') + parts[1] + QStringLiteral(":0"));
    }
    std::vector<qsizetype> line_starts;
    std::vector<std::vector<std::pair<int, int>>> rows;
    std::vector<qsizetype> all; // every row's start, over the whole text
};

// The first character on the box's top row.
qsizetype top_row_start(LogView& view) {
    return view.offset_at(QPoint(LogView::kMargin, LogView::kMargin));
}

// A point just inside a character's leading edge: a click there puts the caret before it.
QPoint point_at(LogView& view, qsizetype offset) {
    const QRect rect = view.character_rect(offset);
    return {rect.left() + 1, rect.center().y()};
}

std::vector<QAccessible::Event> raised;
void record_event(QAccessibleEvent* event) {
    if (qobject_cast<LogView*>(event->object()) != nullptr) {
        raised.push_back(event->type());
    }
}

} // namespace

class TestLogView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { korvath::app::install_log_accessible(); }

    // A key on a wrapped line in a view scrolled down: where the caret and the anchor land, and
    // that the caret is drawn inside the box on the row it stands on.
    void keys_data() {
        QTest::addColumn<QString>("caret");
        QTest::addColumn<QString>("anchor"); // empty: no selection
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("caret_after");
        QTest::addColumn<QString>("anchor_after"); // empty: as the caret
        const int none = Qt::NoModifier;
        const int shift = Qt::ShiftModifier;
        const int ctrl = Qt::ControlModifier;
        const auto row = [](const char* name, const char* caret, const char* anchor, int key,
                            int modifiers, const char* caret_after, const char* anchor_after) {
            QTest::newRow(name) << QString::fromLatin1(caret) << QString::fromLatin1(anchor) << key
                                << modifiers << QString::fromLatin1(caret_after)
                                << QString::fromLatin1(anchor_after);
        };
        row("Right, a character", "0:0:2", "", Qt::Key_Right, none, "0:0:3", "");
        row("Right over a combining mark", "12:0:1", "", Qt::Key_Right, none, "12:0:3", "");
        row("Right over a surrogate pair", "12:0:3", "", Qt::Key_Right, none, "12:0:5", "");
        row("Left over a surrogate pair", "12:0:5", "", Qt::Key_Left, none, "12:0:3", "");
        row("Shift+Left selects a pair whole", "12:0:5", "", Qt::Key_Left, shift, "12:0:3",
            "12:0:5");
        row("Right in right-to-left text", "13:0:2", "", Qt::Key_Right, none, "13:0:1", "");
        row("Left in right-to-left text", "13:0:2", "", Qt::Key_Left, none, "13:0:3", "");
        row("Left collapses a selection", "0:0:5", "0:0:2", Qt::Key_Left, none, "0:0:2", "");
        row("Right collapses a selection", "0:0:2", "0:0:5", Qt::Key_Right, none, "0:0:5", "");
        row("Right past a line's end", "0:0:end", "", Qt::Key_Right, none, "1:0:0", "");
        row("Left past a line's start", "1:0:0", "", Qt::Key_Left, none, "0:0:end", "");
        row("Down to the next row", "11:0:4", "", Qt::Key_Down, none, "11:1:4", "");
        row("Up to the row above", "11:1:4", "", Qt::Key_Up, none, "11:0:4", "");
        row("Down from a line's last row", "10:last:0", "", Qt::Key_Down, none, "11:0:0", "");
        row("Shift+Down selects a row", "11:0:4", "", Qt::Key_Down, shift, "11:1:4", "11:0:4");
        row("End on a row broken in a word", "11:0:2", "", Qt::Key_End, none, "11:0:end", "");
        row("End on a row broken at a space", "10:0:2", "", Qt::Key_End, none, "10:0:end-1", "");
        row("Home on a wrapped row", "10:1:3", "", Qt::Key_Home, none, "10:1:0", "");
        row("Shift+End selects the row", "10:1:0", "", Qt::Key_End, shift, "10:1:end-1", "10:1:0");
        row("Ctrl+Right to the next word", "10:0:0", "", Qt::Key_Right, ctrl, "10:0:9", "");
        row("Ctrl+Shift+Left selects a word", "10:0:8", "", Qt::Key_Left, ctrl | shift, "10:0:0",
            "10:0:8");
        row("Ctrl+End to the text's end", "0:0:0", "", Qt::Key_End, ctrl, "29:0:end", "");
        row("Ctrl+Home to the text's start", "20:0:3", "", Qt::Key_Home, ctrl, "0:0:0", "");
        row("Ctrl+A selects all", "5:0:1", "", Qt::Key_A, ctrl, "29:0:end", "0:0:0");
    }
    void keys() {
        Box box(fixture_lines());
        QVERIFY(box.ok);
        LogView& view = *box.view;
        const Rows rows(view);
        QFETCH(QString, caret);
        QFETCH(QString, anchor);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QVERIFY2(rows.rows[10].size() > 2 && rows.rows[11].size() > 2, "lines 10 and 11 wrap");
        // Scrolled down, with the wrapped lines in the box.
        view.verticalScrollBar()->setValue(8);
        QApplication::processEvents();
        const qsizetype start = rows.offset(caret);
        view.caret().select(anchor.isEmpty() ? start : rows.offset(anchor), start);

        QTest::keyClick(&view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QFETCH(QString, caret_after);
        QFETCH(QString, anchor_after);
        QCOMPARE(view.caret().caret_offset(), rows.offset(caret_after));
        QCOMPARE(view.caret().anchor_offset(),
                 rows.offset(anchor_after.isEmpty() ? caret_after : anchor_after));
        const QRect drawn = view.caret_rect();
        QVERIFY2(view.viewport()->rect().contains(drawn),
                 qPrintable(QStringLiteral("caret at %1,%2").arg(drawn.x()).arg(drawn.y())));
        const QRect row_start = view.character_rect(rows.row_start(caret_after));
        QCOMPARE(drawn.top(), row_start.top());
    }

    // The mouse: clicks, a double click and a drag after it, three clicks, and a drag held past
    // an edge that scrolls on by itself with the mouse still.
    void mouse_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("caret_after");
        QTest::addColumn<QString>("anchor_after");
        const auto row = [](const char* action, const char* from, const char* to,
                            const char* caret_after, const char* anchor_after) {
            QTest::newRow(action) << QString::fromLatin1(action) << QString::fromLatin1(from)
                                  << QString::fromLatin1(to) << QString::fromLatin1(caret_after)
                                  << QString::fromLatin1(anchor_after);
        };
        row("double-click", "10:0:2", "", "10:0:8", "10:0:0");
        row("double-click and drag", "10:0:2", "10:0:10", "10:0:11", "10:0:0");
        row("double-click and drag back", "10:0:15", "10:0:2", "10:0:0", "10:0:18");
        row("triple-click and drag back", "10:0:2", "9:0:2", "9:0:0", "11:0:0");
        row("drag back", "10:0:10", "10:0:3", "10:0:3", "10:0:10");
        row("triple-click", "10:0:2", "", "11:0:0", "10:0:0");
        row("shift-click", "8:0:2", "10:0:3", "10:0:3", "8:0:2");
        row("drag held below", "8:0:2", "below", "29:0:end", "8:0:2");
        row("drag held above", "20:0:2", "above", "0:0:0", "20:0:2");
    }
    void mouse() {
        QFETCH(QString, action);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, caret_after);
        QFETCH(QString, anchor_after);
        Box box(fixture_lines());
        QVERIFY(box.ok);
        LogView& view = *box.view;
        const Rows rows(view);
        QWidget* area = view.viewport();
        view.ensure_visible(rows.offset(from));
        if (to.contains(QLatin1Char(':'))) {
            view.ensure_visible(rows.offset(to));
        }
        QApplication::processEvents();
        const QPoint start = point_at(view, rows.offset(from));
        QVERIFY(!start.isNull());
        if (action.startsWith(QLatin1String("double-click"))) {
            QTest::mouseClick(area, Qt::LeftButton, {}, start);
            QTest::mouseDClick(area, Qt::LeftButton, {}, start);
            if (!to.isEmpty()) {
                QTest::mouseMove(area, point_at(view, rows.offset(to)));
            }
            QTest::mouseRelease(area, Qt::LeftButton, {}, start);
        } else if (action.startsWith(QLatin1String("triple-click"))) {
            QTest::mouseClick(area, Qt::LeftButton, {}, start);
            QTest::mouseDClick(area, Qt::LeftButton, {}, start);
            QTest::mouseRelease(area, Qt::LeftButton, {}, start);
            if (to.isEmpty()) {
                QTest::mouseClick(area, Qt::LeftButton, {}, start);
            } else {
                // The line selected shows the caret after it: the point is found after the press.
                QTest::mousePress(area, Qt::LeftButton, {}, start);
                const QPoint end = point_at(view, rows.offset(to));
                QTest::mouseMove(area, end);
                QTest::mouseRelease(area, Qt::LeftButton, {}, end);
            }
        } else if (action == QLatin1String("drag back")) {
            const QPoint end = point_at(view, rows.offset(to));
            QTest::mousePress(area, Qt::LeftButton, {}, start);
            QTest::mouseMove(area, end);
            QTest::mouseRelease(area, Qt::LeftButton, {}, end);
        } else if (action == QLatin1String("shift-click")) {
            QTest::mouseClick(area, Qt::LeftButton, {}, start);
            QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier,
                              point_at(view, rows.offset(to)));
        } else {
            // Pressed, moved past the edge once, then held there without moving.
            QTest::mousePress(area, Qt::LeftButton, {}, start);
            const bool below = to == QLatin1String("below");
            const QPoint held =
                below ? QPoint(area->width() - 1, area->height() + 10) : QPoint(0, -10);
            QTest::mouseMove(area, held);
            QTRY_COMPARE_WITH_TIMEOUT(view.caret().caret_offset(), rows.offset(caret_after), 20000);
            QTest::mouseRelease(area, Qt::LeftButton, {}, held);
        }
        QCOMPARE(view.caret().caret_offset(), rows.offset(caret_after));
        QCOMPARE(view.caret().anchor_offset(), rows.offset(anchor_after));
        QVERIFY(view.viewport()->rect().contains(view.caret_rect()));
    }

    // The wheel's notches, a touchpad's pixels, the scroll bar's arrows and trough, Shift+wheel
    // and PgDn all move the view by screen rows: the row at the top is the row the scroll bar
    // counts to.
    void scrolls_by_rows_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("rows"); // -1: the system's wheel rows, -2: a page
        QTest::newRow("wheel notch") << QStringLiteral("wheel") << -1;
        QTest::newRow("touchpad pixels") << QStringLiteral("pixels") << 2;
        QTest::newRow("touchpad steps smaller than a row") << QStringLiteral("small pixels") << 1;
        QTest::newRow("scroll bar arrow") << QStringLiteral("arrow") << 1;
        QTest::newRow("scroll bar trough") << QStringLiteral("trough") << -2;
        QTest::newRow("Shift+wheel") << QStringLiteral("shift wheel") << -2;
        QTest::newRow("PgDn") << QStringLiteral("PgDn") << -2;
    }
    void scrolls_by_rows() {
        QFETCH(QString, action);
        QFETCH(int, rows);
        // Every line wraps, so that rows and lines differ from the first.
        QStringList lines;
        for (int i = 0; i < 40; ++i) {
            lines << QStringLiteral("Linia %1: ").arg(i) + QStringLiteral("słowo ").repeated(12);
        }
        Box box(lines);
        QVERIFY(box.ok);
        LogView& view = *box.view;
        QScrollBar* bar = view.verticalScrollBar();
        bar->setValue(0);
        view.caret().select(0, 0);
        QApplication::processEvents();
        const Rows model(view);
        QVERIFY(model.rows[0].size() > 1);
        const int page = bar->pageStep();
        QCOMPARE(page,
                 (view.viewport()->height() - 2 * LogView::kMargin) / view.fontMetrics().height());
        const int expected = rows == -1   ? QApplication::wheelScrollLines()
                             : rows == -2 ? page
                                          : rows;
        const QPoint middle = view.viewport()->rect().center();
        const auto wheel = [&](QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers) {
            QWheelEvent event(middle, view.viewport()->mapToGlobal(middle), pixels, angle,
                              Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.viewport(), &event);
        };
        if (action == QLatin1String("wheel")) {
            wheel({}, {0, -120}, Qt::NoModifier);
        } else if (action == QLatin1String("pixels")) {
            wheel({0, -(2 * view.fontMetrics().height() + 3)}, {}, Qt::NoModifier);
        } else if (action == QLatin1String("small pixels")) {
            // Three steps of a third of a row and a pixel: the first alone moves nothing, the
            // three together a row.
            const int step = view.fontMetrics().height() / 3 + 1;
            wheel({0, -step}, {}, Qt::NoModifier);
            QCOMPARE(bar->value(), 0);
            wheel({0, -step}, {}, Qt::NoModifier);
            wheel({0, -step}, {}, Qt::NoModifier);
        } else if (action == QLatin1String("arrow")) {
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        } else if (action == QLatin1String("trough")) {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        } else if (action == QLatin1String("shift wheel")) {
            wheel({}, {0, -120}, Qt::ShiftModifier);
        } else {
            QTest::keyClick(&view, Qt::Key_PageDown);
            QCOMPARE(view.caret().caret_offset(), model.all[static_cast<std::size_t>(page)]);
        }
        QApplication::processEvents();
        QCOMPARE(bar->value(), expected);
        QCOMPARE(top_row_start(view), model.all[static_cast<std::size_t>(expected)]);
    }

    // A line taller than the box: its end shows at the end, and the arrow of the scroll bar
    // brings each of its rows to the top in turn, none skipped.
    void tall_line_read_whole() {
        Box box({QStringLiteral("Początek"), QStringLiteral("Kierunek 12: ") +
                                                 QStringLiteral("numer ").repeated(120) +
                                                 QStringLiteral("koniec")});
        QVERIFY(box.ok);
        LogView& view = *box.view;
        view.scroll_to_end();
        QApplication::processEvents();
        const Rows model(view);
        QVERIFY(model.rows[1].size() >
                static_cast<std::size_t>(view.verticalScrollBar()->pageStep()));
        QVERIFY(!view.character_rect(view.text().character_count() - 1).isEmpty());
        QScrollBar* bar = view.verticalScrollBar();
        QCOMPARE(bar->maximum() + bar->pageStep(), static_cast<int>(model.all.size()));
        QTRY_COMPARE(bar->value(), bar->maximum());
        for (int value = bar->maximum(); value >= 0; --value) {
            QCOMPARE(bar->value(), value);
            QCOMPARE(top_row_start(view), model.all[static_cast<std::size_t>(value)]);
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            QApplication::processEvents();
        }
    }

    // As lines come and the view follows them, the scroll bar's thumb, whose every move screen
    // readers are told of, moves at most every interval and reaches the end soon after the
    // last line; the user's hand on the bar finds it where the view is at once.
    void scroll_bar_follows_at_a_pace() {
        Box box({});
        QVERIFY(box.ok);
        LogView& view = *box.view;
        view.set_bar_follow_interval(korvath::app::RunWindow::kBarFollowMs);
        QScrollBar* bar = view.verticalScrollBar();
        int moves = 0;
        connect(bar, &QScrollBar::valueChanged, bar, [&moves] { ++moves; });
        const auto follow = [&view](int lines) {
            for (int i = 0; i < lines; ++i) {
                view.append_lines({QStringLiteral("Generuję numery dla początku: %1").arg(i)});
                view.scroll_to_end();
                QApplication::processEvents();
            }
        };
        QElapsedTimer run;
        run.start();
        follow(400);
        const qint64 run_ms = run.elapsed();
        const int allowed = 2 + static_cast<int>(run_ms / korvath::app::RunWindow::kBarFollowMs);
        QVERIFY2(moves <= allowed,
                 qPrintable(QStringLiteral("%1 moves in %2 ms").arg(moves).arg(run_ms)));
        // The rows of lines not yet laid out are estimated, so the range is checked by what it
        // shows: the end.
        QTRY_COMPARE(bar->value(), bar->maximum());
        QVERIFY(!view.character_rect(view.text().character_count() - 1).isEmpty());

        follow(2);
        QApplication::processEvents();
        const Rows model(view);
        const auto shown = std::find(model.all.begin(), model.all.end(), top_row_start(view));
        QVERIFY(shown != model.all.begin() && shown != model.all.end());
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        const QRect arrow = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                         QStyle::SC_ScrollBarSubLine, bar);
        QTest::mouseClick(bar, Qt::LeftButton, {}, arrow.center());
        QCOMPARE(bar->value(), bar->maximum() - 1);
        QApplication::processEvents();
        QCOMPARE(top_row_start(view), *(shown - 1));
    }

    // The Menu key, as the window system sends it, and Shift+F10 open the menu at the caret.
    void keyboard_menu_at_the_caret_data() {
        QTest::addColumn<bool>("shift_f10");
        QTest::newRow("menu key") << false;
        QTest::newRow("Shift+F10") << true;
    }
    void keyboard_menu_at_the_caret() {
        QFETCH(bool, shift_f10);
        Box box(fixture_lines());
        QVERIFY(box.ok);
        LogView& view = *box.view;
        QVERIFY(box.activate());
        const Rows rows(view);
        view.caret().select(rows.offset(QStringLiteral("10:1:3")),
                            rows.offset(QStringLiteral("10:1:3")));
        QApplication::processEvents();
        const QRect caret(view.viewport()->mapToGlobal(view.caret_rect().topLeft()),
                          view.caret_rect().size());
        QPoint place(-1, -1);
        QTimer::singleShot(0, [&place] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                place = menu->pos();
                menu->close();
            }
        });
        if (shift_f10) {
            QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            // What the window system hands the window for the Menu key: a menu asked for by
            // keyboard, at the mouse wherever it is.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                    box.window.mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(box.window.windowHandle(), &event);
        }
        QTRY_VERIFY(place != QPoint(-1, -1));
        QVERIFY2((place - caret.center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("menu at %1,%2, caret at %3,%4")
                                .arg(place.x())
                                .arg(place.y())
                                .arg(caret.center().x())
                                .arg(caret.center().y())));
    }

    // Keys pressed one after another: where the caret and the anchor end, the caret drawn on
    // its row inside the box after every key.
    void key_sequences_data() {
        for (const char* column : {"caret", "keys", "caret_after", "anchor_after"}) {
            QTest::addColumn<QString>(column);
        }
        const auto row = [](const char* name, std::initializer_list<const char*> texts) {
            QTestData& data = QTest::newRow(name);
            for (const char* text : texts) {
                data << QString::fromLatin1(text);
            }
        };
        row("Down thrice, Up thrice", {"10:0:4", "Down Down Down Up Up Up", "10:0:4", "10:0:4"});
        row("Down over wrapped rows", {"11:0:4", "Down Down", "11:2:4", "11:2:4"});
        row("Right past a line's end and back",
            {"0:0:end-1", "Right Right Left Left", "0:0:end-1", "0:0:end-1"});
        row("Right over a combining mark and a pair",
            {"12:0:0", "Right Right Right", "12:0:5", "12:0:5"});
        row("Shift+Down twice, Shift+Up",
            {"11:0:4", "Shift+Down Shift+Down Shift+Up", "11:1:4", "11:0:4"});
        row("Shift+Right twice, Left", {"0:0:2", "Shift+Right Shift+Right Left", "0:0:2", "0:0:2"});
        row("End, Home, End on a wrapped row",
            {"10:1:3", "End Home End", "10:1:end-1", "10:1:end-1"});
        row("PgDn, PgUp", {"0:0:3", "PgDn PgUp", "0:0:3", "0:0:3"});
        row("Ctrl+Right thrice",
            {"10:0:0", "Ctrl+Right Ctrl+Right Ctrl+Right", "10:0:19", "10:0:19"});
    }
    void key_sequences() {
        Box box(fixture_lines());
        QVERIFY(box.ok);
        const Rows rows(*box.view);
        LogView& view = *box.view;
        QFETCH(QString, caret);
        QFETCH(QString, keys);
        view.verticalScrollBar()->setValue(8);
        QApplication::processEvents();
        view.caret().select(rows.offset(caret), rows.offset(caret));
        for (const QString& name : keys.split(QLatin1Char(' '))) {
            const QKeySequence key(name == QLatin1String("PgDn")   ? QStringLiteral("PgDown")
                                   : name == QLatin1String("PgUp") ? QStringLiteral("PgUp")
                                                                   : name);
            QTest::keyClick(&view, key[0].key(), key[0].keyboardModifiers());
            const QRect drawn = view.caret_rect();
            QVERIFY2(view.viewport()->rect().contains(drawn), qPrintable(name));
        }
        QFETCH(QString, caret_after);
        QFETCH(QString, anchor_after);
        QCOMPARE(view.caret().caret_offset(), rows.offset(caret_after));
        QCOMPARE(view.caret().anchor_offset(), rows.offset(anchor_after));
        QCOMPARE(view.caret_rect().top(), view.character_rect(rows.row_start(caret_after)).top());
    }

    // The box drawn with the focus and without it: the text and the selection both times, the
    // caret (in its blink) only with the focus.
    void drawn_focused_and_not() {
        if (QGuiApplication::styleHints()->cursorFlashTime() <= 0) {
            QSKIP("the system's caret does not blink");
        }
        Box box(fixture_lines());
        QVERIFY(box.ok);
        LogView& view = *box.view;
        QVERIFY(box.activate());
        const Rows rows(view);
        const QColor text = view.palette().color(QPalette::Text);
        const QColor highlight = view.palette().color(QPalette::Highlight);
        // The caret's whole height in the text's colour: a letter beside it never fills that.
        const auto caret_drawn = [&view, &text] {
            const QRect caret = view.caret_rect();
            if (caret.isEmpty()) {
                return false;
            }
            const QImage image = view.viewport()->grab().toImage();
            for (int y = caret.top(); y <= caret.bottom(); ++y) {
                if (image.pixelColor(caret.center().x(), y) != text) {
                    return false;
                }
            }
            return true;
        };
        const auto colours = [&view] {
            const QImage image = view.viewport()->grab().toImage();
            QSet<QRgb> seen;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    seen.insert(image.pixel(x, y));
                }
            }
            return seen;
        };
        // The caret at the end of the last line, then within a shown line's text.
        view.scroll_to_end();
        QTRY_VERIFY(caret_drawn());
        const qsizetype inside = rows.offset(QStringLiteral("29:0:3"));
        view.caret().select(inside - 2, inside);
        QTRY_VERIFY(caret_drawn());
        QTRY_VERIFY(!caret_drawn());
        QVERIFY(colours().contains(highlight.rgb()));
        QVERIFY(colours().contains(text.rgb()));

        view.clearFocus();
        QApplication::processEvents();
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!caret_drawn());
            QTest::qWait(QGuiApplication::styleHints()->cursorFlashTime() / 2);
        }
        QVERIFY(colours().contains(highlight.rgb()));
        QVERIFY(colours().contains(text.rgb()));
    }

    // Read by a screen reader piece after piece, forward and back, at each boundary: never a
    // piece that splits a letter from its combining mark or a surrogate pair, and the pieces
    // joined again are the text.
    void screen_reader_pieces_keep_graphemes_data() {
        QTest::addColumn<int>("boundary");
        QTest::newRow("characters") << static_cast<int>(QAccessible::CharBoundary);
        QTest::newRow("words") << static_cast<int>(QAccessible::WordBoundary);
        QTest::newRow("lines") << static_cast<int>(QAccessible::LineBoundary);
        QTest::newRow("sentences") << static_cast<int>(QAccessible::SentenceBoundary);
        QTest::newRow("paragraphs") << static_cast<int>(QAccessible::ParagraphBoundary);
    }
    void screen_reader_pieces_keep_graphemes() {
        QFETCH(int, boundary);
        const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);
        const QString letters = QStringLiteral("ae\u0301\U0001F600b");
        Box box({QStringLiteral("Wiersz"), letters, letters + QLatin1Char(' ') + letters});
        QVERIFY(box.ok);
        LogView& view = *box.view;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(face != nullptr && face->textInterface() != nullptr);
        QAccessibleTextInterface* reader = face->textInterface();
        const QString all = view.text().plain_text();
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, all);
        const auto whole = [&graphemes](int offset) {
            graphemes.setPosition(offset);
            return graphemes.isAtBoundary();
        };
        // From the piece at an offset, piece after piece until there is none: the pieces
        // joined.
        const auto read = [&](int offset, int direction) {
            int start = -1;
            int end = -1;
            QString joined = reader->textAtOffset(offset, type, &start, &end);
            const int from = direction > 0 ? start : end;
            bool ok = whole(start) && whole(end);
            while (ok) {
                const int at = start;
                const QString piece = direction > 0
                                          ? reader->textAfterOffset(at, type, &start, &end)
                                          : reader->textBeforeOffset(at, type, &start, &end);
                if (start < 0) {
                    break;
                }
                ok = whole(start) && whole(end) && piece == all.mid(start, end - start);
                joined = direction > 0 ? joined + piece : piece + joined;
            }
            return std::make_tuple(ok, from, joined);
        };
        const auto [forward_whole, forward_start, forward] =
            read(static_cast<int>(view.text().offset_of({1, 0})), 1);
        QVERIFY(forward_whole);
        QCOMPARE(forward, all.mid(forward_start));
        const auto [backward_whole, backward_end, backward] =
            read(static_cast<int>(all.size()) - 1, -1);
        QVERIFY(backward_whole);
        QCOMPARE(backward, all.left(backward_end));
    }

    // Selected by the keyboard and by the mouse, copied as the lines joined by line feeds.
    void log_text_selectable_and_copyable() {
        Box box(start_lines(), kMemoSize);
        QVERIFY(box.ok);
        LogView& log = *box.view;
        QCOMPARE(log.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(log.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(log.verticalScrollBar()->isVisible());
        const QStringList& lines = log.text().stored();
        const auto copied = [&log] {
            QGuiApplication::clipboard()->clear();
            log.caret().copy();
            return QGuiApplication::clipboard()->text();
        };
        log.caret().select_all();
        QCOMPARE(copied(), lines.join(QLatin1Char('\n')));

        QVERIFY(box.activate());
        QTest::keyClick(&log, Qt::Key_Home, Qt::ControlModifier);
        QVERIFY(!log.caret().has_selection());
        QTest::keyClick(&log, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(copied(), lines[0] + QLatin1Char('\n'));
        QTest::keyClick(&log, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(copied(), lines[0] + QLatin1Char('\n') + lines[1]);
        QTest::keyClick(&log, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), lines[0] + QLatin1Char('\n') + lines[1]);

        // From the first character of the first line to past the end of the second.
        QWidget* area = log.viewport();
        const QRect first = log.character_rect(0);
        const QRect second = log.character_rect(lines[0].size() + 1);
        QVERIFY(!first.isEmpty() && !second.isEmpty() && second.top() > first.top());
        const QPoint from(first.left(), first.center().y());
        const QPoint to(area->width() - 2, second.center().y());
        QTest::mousePress(area, Qt::LeftButton, {}, from);
        QTest::mouseMove(area, to);
        QTest::mouseRelease(area, Qt::LeftButton, {}, to);
        QCOMPARE(log.caret().selected_text(), lines[0] + QLatin1Char('\n') + lines[1]);
        QTest::mouseClick(area, Qt::LeftButton, {}, from);
        QVERIFY(!log.caret().has_selection());
    }

    // What a screen reader reads of the log: a read-only text of many lines, read line by line
    // and word by word around its caret, with the selection, and where each character is drawn.
    void screen_readers_read_the_log() {
        Box box(start_lines() << QStringLiteral("Kierunek 12: 1000 numerów"), kMemoSize);
        QVERIFY(box.ok);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box.view);
        QVERIFY(face != nullptr);
        QCOMPARE(face->role(), QAccessible::EditableText);
        const QAccessible::State state = face->state();
        QVERIFY(state.readOnly && state.multiLine && state.selectableText && !state.editable);
        QAccessibleTextInterface* text = face->textInterface();
        QVERIFY(text != nullptr);

        const QStringList& lines = box.view->text().stored();
        QCOMPARE(lines.size(), 3);
        const QString all = lines.join(QLatin1Char('\n'));
        QCOMPARE(text->characterCount(), all.size());
        QCOMPARE(text->text(0, text->characterCount()), all);
        const int second = int(lines[0].size()) + 1;
        const QString nl(QLatin1Char('\n'));
        int start = -1;
        int end = -1;
        QCOMPARE(text->textAtOffset(second + 3, QAccessible::LineBoundary, &start, &end),
                 lines[1] + nl);
        QCOMPARE(start, second);
        QCOMPARE(end, second + int(lines[1].size()) + 1);
        QCOMPARE(text->textBeforeOffset(second, QAccessible::LineBoundary, &start, &end),
                 lines[0] + nl);
        QCOMPARE(text->textAfterOffset(second, QAccessible::LineBoundary, &start, &end), lines[2]);
        QCOMPARE(end, all.size());
        QCOMPARE(text->textAtOffset(second + 1, QAccessible::WordBoundary, &start, &end),
                 QStringLiteral("Wczytuję"));
        QCOMPARE(text->textAtOffset(second, QAccessible::CharBoundary, &start, &end),
                 QStringLiteral("W"));

        text->setSelection(0, second, second + 8);
        QCOMPARE(box.view->caret().selected_text(), QStringLiteral("Wczytuję"));
        QCOMPARE(text->selectionCount(), 1);
        QCOMPARE(text->cursorPosition(), second + 8);
        QCOMPARE(
            text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end),
            lines[1] + nl);
        text->setCursorPosition(all.size());
        QCOMPARE(text->selectionCount(), 0);

        const QRect place = text->characterRect(second);
        QVERIFY(!place.isEmpty());
        QCOMPARE(text->offsetAtPoint(QPoint(place.left(), place.center().y())), second);
    }

    // A line longer than the box wraps into rows and stays one line.
    void long_line_wraps_but_stays_one_line() {
        const QString long_line = QStringLiteral("Kierunek 12: ") + QString(300, QLatin1Char('9'));
        Box box(start_lines() << long_line, kMemoSize);
        QVERIFY(box.ok);
        QCOMPARE(box.view->text().line_count(), 3);
        QVERIFY(box.view->layout().row_count(2) > 1);
        QCOMPARE(box.view->layout().row_count(1), 1);
    }

    // Focused, the caret blinks; an empty box shows it too.
    void caret_blinks() {
        if (QGuiApplication::styleHints()->cursorFlashTime() <= 0) {
            QSKIP("the system's caret does not blink");
        }
        Box box({});
        QVERIFY(box.ok);
        LogView& view = *box.view;
        QVERIFY(box.activate());
        const QColor text = view.palette().color(QPalette::Text);
        const auto caret_drawn = [&view, &text] {
            const QRect caret = view.caret_rect();
            return view.viewport()->grab().toImage().pixelColor(caret.center()) == text;
        };
        QTRY_VERIFY(caret_drawn());
        QTRY_VERIFY(!caret_drawn());
        QTRY_VERIFY(caret_drawn());
        view.clearFocus();
        QApplication::processEvents();
        QVERIFY(!caret_drawn());
    }

    // What a screen reader is told of a caret move by keys, on every system: the caret event
    // and the selection event that Windows' UI Automation bridge speaks of. A line is a screen
    // row, as Up and Down move.
    void caret_moves_are_announced() {
        Box box(fixture_lines());
        QVERIFY(box.ok);
        LogView& view = *box.view;
        const Rows rows(view);
        view.caret().select(rows.offset(QStringLiteral("11:0:4")),
                            rows.offset(QStringLiteral("11:0:4")));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(face != nullptr && face->textInterface() != nullptr);
        QAccessibleTextInterface* text = face->textInterface();
        int start = -1;
        int end = -1;
        const auto line_at_caret = [&] {
            return text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start,
                                      &end);
        };
        const auto row_text = [&](std::size_t row) {
            const auto [row_start, length] = rows.rows[11][row];
            return view.text().line(11).mid(row_start, length);
        };
        QCOMPARE(line_at_caret(), row_text(0));

        // Qt tells of events only while an assistive tool listens, as one would here.
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        raised.clear();
        QAccessible::installUpdateHandler(&record_event);
        const auto uninstall = qScopeGuard([] { QAccessible::installUpdateHandler(nullptr); });
        QTest::keyClick(&view, Qt::Key_Down);
        QStringList names;
        for (QAccessible::Event type : raised) {
            names << (type == QAccessible::TextCaretMoved ? QStringLiteral("TextCaretMoved")
                      : type == QAccessible::TextSelectionChanged
                          ? QStringLiteral("TextSelectionChanged")
                          : QString::number(type, 16));
        }
        qInfo("events of a caret move by Down: %s", qPrintable(names.join(QLatin1Char(' '))));
        QVERIFY(std::find(raised.begin(), raised.end(), QAccessible::TextCaretMoved) !=
                raised.end());
        QVERIFY(std::find(raised.begin(), raised.end(), QAccessible::TextSelectionChanged) !=
                raised.end());
        QCOMPARE(text->cursorPosition(), rows.offset(QStringLiteral("11:1:4")));
        QCOMPARE(line_at_caret(), row_text(1));
    }
};

int main(int argc, char** argv) {
    TestLogView tests;
    return run_part_tests(tests, argc, argv);
}
#include "log_view_test.moc"
