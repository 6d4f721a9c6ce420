// The log's caret and selection over a text laid out at a width, with a plain widget for the box:
// sequences of key moves (graphemes, words, rows kept at their place across rows of other
// lengths, row and text edges), drags by characters, words and lines in both directions, and a
// selection collapsed by Left and Right in either writing direction.
#include "app/log/log_caret.h"
#include "support/window_tests.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtTest>

using korvath::app::LogCaret;
using korvath::app::LogLayout;
using korvath::app::LogText;
using Move = LogCaret::Move;
using Position = LogText::Position;

namespace {

constexpr int kWidth = 200;

// 0 words; 1 a letter with a combining mark and a character beyond the basic plane; 2 a line
// of words that wraps; 3 right-to-left; 4 short.
QStringList fixture_lines() {
    return {QStringLiteral("Kierunek 12: numer numer"), QStringLiteral("ae\u0301\U0001F600b"),
            QStringLiteral("Linia ") + QStringLiteral("numer ").repeated(16).trimmed(),
            QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"),
            QStringLiteral("Koniec")};
}

struct Fixture {
    Fixture() : layout(text), caret(text, layout, box) {
        for (const QString& line : fixture_lines()) {
            text.append(line);
        }
        text.show_stored();
        layout.reset(QGuiApplication::font(), kWidth);
    }
    // The caret's place after each of `count` moves.
    QStringList moves(Position from, Move move, int direction, int count) {
        caret.select(from, from);
        QStringList places;
        for (int i = 0; i < count; ++i) {
            bool at_row_end = false;
            caret.move_to(caret.moved(move, direction, 3, &at_row_end), false, at_row_end);
            places << QStringLiteral("%1:%2").arg(caret.caret().line).arg(caret.caret().column);
        }
        return places;
    }
    qsizetype offset(qsizetype line, qsizetype column) const {
        return text.offset_of({line, column});
    }
    QWidget box;
    LogText text;
    LogLayout layout;
    LogCaret caret;
};

} // namespace

class TestLogCaret : public QObject {
    Q_OBJECT

private slots:
    // One key pressed again and again from one place: each place the caret reaches.
    void move_sequences_data() {
        QTest::addColumn<Position>("from");
        QTest::addColumn<int>("move");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QStringList>("places");
        const auto row = [](const char* name, Position from, Move move, int direction,
                            const char* places) {
            QTest::newRow(name) << from << static_cast<int>(move) << direction
                                << QString::fromLatin1(places).split(QLatin1Char(' '));
        };
        row("Right over graphemes into the next line", {1, 0}, Move::kCharacter, 1,
            "1:1 1:3 1:5 1:6 2:0");
        row("Left over graphemes into the line before", {1, 6}, Move::kCharacter, -1,
            "1:5 1:3 1:1 1:0 0:24");
        row("Right in right-to-left text moves back", {3, 4}, Move::kCharacter, 1,
            "3:3 3:2 3:1 3:0 2:101");
        row("Ctrl+Right over words and lines", {0, 0}, Move::kWord, 1, "0:9 0:13 0:19 0:24 1:0");
        row("Ctrl+Left over words and lines", {1, 0}, Move::kWord, -1, "0:24 0:19 0:13 0:9 0:0");
        row("Down to the end and no further", {4, 2}, Move::kRow, 1, "4:6 4:6");
        row("Up to the start and no further", {0, 3}, Move::kRow, -1, "0:0 0:0");
        row("Ctrl+End stays at the end", {0, 3}, Move::kTextEdge, 1, "4:6 4:6");
        row("Ctrl+Home stays at the start", {2, 3}, Move::kTextEdge, -1, "0:0 0:0");
        row("Home stays at the row's start", {0, 5}, Move::kRowEdge, -1, "0:0 0:0");
    }
    void move_sequences() {
        QFETCH(Position, from);
        QFETCH(int, move);
        QFETCH(int, direction);
        QFETCH(QStringList, places);
        Fixture f;
        QCOMPARE(f.moves(from, static_cast<Move>(move), direction, int(places.size())), places);
    }

    // Down row by row through a wrapped line and back up: every row reached in turn, at the
    // place the caret had on its first row, and back where it began; a page is three rows.
    void rows_down_and_back_up_data() {
        QTest::addColumn<int>("move");
        QTest::newRow("Down and Up") << static_cast<int>(Move::kRow);
        QTest::newRow("PgDn and PgUp") << static_cast<int>(Move::kPage);
    }
    void rows_down_and_back_up() {
        QFETCH(int, move);
        Fixture f;
        const QTextLayout& laid = *f.layout.lay_out(2).layout;
        QVERIFY(laid.lineCount() > 3);
        const Position start{0, 9};
        const int steps = move == static_cast<int>(Move::kRow) ? 1 : 3;
        f.caret.select(start, start);
        const qreal goal =
            f.layout.lay_out(0).layout->lineAt(0).cursorToX(static_cast<int>(start.column));
        std::vector<Position> passed;
        for (int row = 0; row < laid.lineCount(); row += steps) {
            bool at_row_end = false;
            f.caret.move_to(f.caret.moved(static_cast<Move>(move), 1, 3, &at_row_end), false,
                            at_row_end);
            const Position at = f.caret.caret();
            passed.push_back(at);
            if (at.line != 2) {
                continue;
            }
            const int on_row = f.layout.row_of(at, f.caret.at_row_end());
            const QTextLine text_row = laid.lineAt(on_row);
            QVERIFY2(std::abs(text_row.cursorToX(static_cast<int>(at.column)) - goal) <
                         QFontMetricsF(QGuiApplication::font()).maxWidth(),
                     qPrintable(QStringLiteral("row %1, column %2").arg(on_row).arg(at.column)));
        }
        QCOMPARE(passed.front().line, steps == 1 ? 1 : 2);
        for (std::size_t i = passed.size() - 1; i-- > 0;) {
            bool at_row_end = false;
            f.caret.move_to(f.caret.moved(static_cast<Move>(move), -1, 3, &at_row_end), false,
                            at_row_end);
            QCOMPARE(f.caret.caret(), passed[i]);
        }
        bool at_row_end = false;
        f.caret.move_to(f.caret.moved(static_cast<Move>(move), -1, 3, &at_row_end), false,
                        at_row_end);
        QCOMPARE(f.caret.caret(), start);
    }

    // A drag from a press, a double click (words) or a triple click (lines), forward and back:
    // the first unit stays selected whole, and the selection runs from its far edge.
    void drags_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<Position>("pressed");
        QTest::addColumn<Position>("reached");
        QTest::addColumn<Position>("anchor");
        QTest::addColumn<Position>("caret");
        const auto row = [](const char* name, const char* unit, Position pressed, Position reached,
                            Position anchor, Position caret) {
            QTest::newRow(name) << QString::fromLatin1(unit) << pressed << reached << anchor
                                << caret;
        };
        row("characters forward", "character", {0, 3}, {0, 10}, {0, 3}, {0, 10});
        row("characters back", "character", {0, 10}, {0, 3}, {0, 10}, {0, 3});
        row("words forward", "word", {0, 2}, {0, 21}, {0, 0}, {0, 24});
        row("words back", "word", {0, 15}, {0, 2}, {0, 18}, {0, 0});
        row("words back within the word", "word", {0, 15}, {0, 14}, {0, 13}, {0, 18});
        row("words back over a line", "word", {1, 1}, {0, 21}, {1, 3}, {0, 19});
        row("lines forward", "line", {1, 2}, {2, 3}, {1, 0}, {3, 0});
        row("lines back", "line", {2, 2}, {0, 3}, {3, 0}, {0, 0});
    }
    void drags() {
        QFETCH(QString, unit);
        QFETCH(Position, pressed);
        QFETCH(Position, reached);
        QFETCH(Position, anchor);
        QFETCH(Position, caret);
        Fixture f;
        if (unit == QLatin1String("character")) {
            f.caret.press(pressed, false, false);
        } else if (unit == QLatin1String("word")) {
            f.caret.double_click(f.text.offset_of(pressed), QPoint());
        } else {
            f.caret.triple_click(pressed.line);
        }
        QVERIFY(f.caret.dragging());
        f.caret.drag_to(reached, false);
        f.caret.release();
        QVERIFY(!f.caret.dragging());
        QCOMPARE(f.caret.anchor_offset(), f.text.offset_of(anchor));
        QCOMPARE(f.caret.caret_offset(), f.text.offset_of(caret));
    }

    // Left and Right on a selection put the caret at its edge on their side, on screen: in
    // right-to-left text Right goes to the selection's start.
    void selection_collapsed_to_its_edge_data() {
        QTest::addColumn<qsizetype>("line");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("to_start");
        QTest::newRow("Left") << qsizetype{0} << -1 << true;
        QTest::newRow("Right") << qsizetype{0} << 1 << false;
        QTest::newRow("Left, right to left") << qsizetype{3} << -1 << false;
        QTest::newRow("Right, right to left") << qsizetype{3} << 1 << true;
    }
    void selection_collapsed_to_its_edge() {
        QFETCH(qsizetype, line);
        QFETCH(int, direction);
        QFETCH(bool, to_start);
        Fixture f;
        f.caret.select(Position{line, 4}, Position{line, 1});
        QCOMPARE(f.caret.selection_edge(direction), (Position{line, to_start ? 1 : 4}));
        f.caret.select(Position{line, 1}, Position{line, 4});
        QCOMPARE(f.caret.selection_edge(direction), (Position{line, to_start ? 1 : 4}));
    }

    // Lines added move the caret to the newest line's end, unless a selection is held.
    void follows_the_end_unless_selected() {
        Fixture f;
        f.caret.select(Position{0, 2}, Position{0, 2});
        f.caret.follow_end();
        QCOMPARE(f.caret.caret_offset(), f.text.character_count());
        QVERIFY(!f.caret.has_selection());
        f.caret.select(Position{0, 2}, Position{0, 5});
        f.caret.follow_end();
        QCOMPARE(f.caret.selected_text(), QStringLiteral("eru"));
    }
};

int main(int argc, char** argv) {
    TestLogCaret tests;
    return run_part_tests(tests, argc, argv);
}
#include "log_caret_test.moc"
