// The log's text without a widget: offsets and positions over the shown lines, the lines stored
// but not yet shown, text between offsets, words and word steps.
#include "app/log/log_text.h"

#include <QtTest>

using korvath::app::LogText;
using Position = LogText::Position;

namespace {

LogText shown(const QStringList& lines) {
    LogText text;
    for (const QString& line : lines) {
        text.append(line);
    }
    text.show_stored();
    return text;
}

QString position_name(Position p) {
    return QStringLiteral("%1:%2").arg(p.line).arg(p.column);
}

} // namespace

class TestLogText : public QObject {
    Q_OBJECT

private slots:
    // Every offset of a text with an empty line between two others, and one past each end:
    // its position, and back to the same offset; the text between any two offsets is the joined
    // lines' own piece, in either order of the offsets.
    void offsets_and_positions() {
        const QStringList lines{QStringLiteral("ab"), QString(), QStringLiteral("cde")};
        const LogText text = shown(lines);
        const QString all = lines.join(QLatin1Char('\n'));
        QCOMPARE(text.character_count(), all.size());
        QCOMPARE(text.plain_text(), all);
        const Position expected[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0},
                                     {2, 0}, {2, 1}, {2, 2}, {2, 3}};
        for (qsizetype offset = 0; offset <= all.size(); ++offset) {
            const Position at = text.position_at(offset);
            QCOMPARE(position_name(at), position_name(expected[offset]));
            QCOMPARE(text.offset_of(at), offset);
        }
        QCOMPARE(position_name(text.position_at(-5)), QStringLiteral("0:0"));
        QCOMPARE(position_name(text.position_at(all.size() + 5)), QStringLiteral("2:3"));
        QCOMPARE(position_name(text.clamp({7, 9})), QStringLiteral("2:3"));
        QCOMPARE(position_name(text.clamp({0, 9})), QStringLiteral("0:2"));
        for (qsizetype start = 0; start <= all.size(); ++start) {
            for (qsizetype end = start; end <= all.size(); ++end) {
                const QString piece = all.mid(start, end - start);
                QCOMPARE(text.text_between(start, end), piece);
                QCOMPARE(text.text_between(end, start), piece);
            }
        }
        QCOMPARE(text.line_span(0), (LogText::Span{0, 3}));
        QCOMPARE(text.line_span(1), (LogText::Span{3, 4}));
        QCOMPARE(text.line_span(2), (LogText::Span{4, 7})); // no line feed after the last
    }

    // Lines stored after the last show are kept for the report but lie beyond the shown text
    // until they are shown; emptied, nothing is left of either.
    void stored_lines_shown_in_batches() {
        LogText text;
        QCOMPARE(text.character_count(), 0);
        QCOMPARE(text.text_between(0, 10), QString());
        QCOMPARE(position_name(text.position_at(3)), QStringLiteral("0:0"));
        text.append(QStringLiteral("pierwsza"));
        text.append(QStringLiteral("druga"));
        QCOMPARE(text.show_stored(), 0);
        text.append(QStringLiteral("trzecia"));
        QVERIFY(text.has_unshown());
        QCOMPARE(text.stored(), (QStringList{QStringLiteral("pierwsza"), QStringLiteral("druga"),
                                             QStringLiteral("trzecia")}));
        QCOMPARE(text.line_count(), 2);
        QCOMPARE(text.plain_text(), QStringLiteral("pierwsza\ndruga"));
        QCOMPARE(text.character_count(), 14);
        QCOMPARE(position_name(text.position_at(100)), QStringLiteral("1:5"));
        QCOMPARE(text.line_span(1), (LogText::Span{9, 14}));
        QCOMPARE(text.show_stored(), 2);
        QVERIFY(!text.has_unshown());
        QCOMPARE(text.plain_text(), QStringLiteral("pierwsza\ndruga\ntrzecia"));
        QCOMPARE(text.offset_of({2, 0}), 15);
        QCOMPARE(text.show_stored(), 3);
        text.clear();
        QVERIFY(text.stored().isEmpty());
        QCOMPARE(text.line_count(), 0);
        QCOMPARE(text.character_count(), 0);
        QCOMPARE(text.show_stored(), 0);
    }

    // The word around an offset, and the run of spaces or punctuation between words, within the
    // offset's line.
    void word_spans_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("word");
        // "Kierunek 12: numer\nzażółć gęślą"
        QTest::newRow("a word's first letter") << 0 << QStringLiteral("Kierunek");
        QTest::newRow("inside a word") << 4 << QStringLiteral("Kierunek");
        QTest::newRow("the space after it") << 8 << QStringLiteral(" ");
        QTest::newRow("digits") << 10 << QStringLiteral("12");
        QTest::newRow("punctuation") << 11 << QStringLiteral(":");
        QTest::newRow("the last word") << 15 << QStringLiteral("numer");
        QTest::newRow("Polish letters") << 21 << QStringLiteral("zażółć");
        QTest::newRow("the text's last word") << 30 << QStringLiteral("gęślą");
    }
    void word_spans() {
        QFETCH(int, offset);
        QFETCH(QString, word);
        const LogText text =
            shown({QStringLiteral("Kierunek 12: numer"), QStringLiteral("zażółć gęślą")});
        const auto [start, end] = text.word_span(offset);
        QCOMPARE(text.text_between(start, end), word);
        QVERIFY(start <= offset && offset <= end);
    }

    // Ctrl+Right and Ctrl+Left taken again and again: every word's start in turn (the colon is no
    // word), over the line feed and back, and standing still at the text's ends.
    void word_steps_in_sequence_data() {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("forward") << 1 << QStringList{QStringLiteral("0:9"),  QStringLiteral("0:13"),
                                                     QStringLiteral("0:18"), QStringLiteral("1:0"),
                                                     QStringLiteral("1:7"),  QStringLiteral("1:12"),
                                                     QStringLiteral("1:12")};
        QTest::newRow("backward") << -1
                                  << QStringList{QStringLiteral("1:7"),  QStringLiteral("1:0"),
                                                 QStringLiteral("0:18"), QStringLiteral("0:13"),
                                                 QStringLiteral("0:9"),  QStringLiteral("0:0"),
                                                 QStringLiteral("0:0")};
    }
    void word_steps_in_sequence() {
        QFETCH(int, direction);
        QFETCH(QStringList, stops);
        const LogText text =
            shown({QStringLiteral("Kierunek 12: numer"), QStringLiteral("zażółć gęślą")});
        Position at = direction > 0 ? Position{0, 0} : Position{1, 12};
        QStringList reached;
        for (qsizetype i = 0; i < stops.size(); ++i) {
            at = text.word_step(at, direction);
            reached << position_name(at);
        }
        QCOMPARE(reached, stops);
    }
};

QTEST_GUILESS_MAIN(TestLogText)
#include "log_text_test.moc"
