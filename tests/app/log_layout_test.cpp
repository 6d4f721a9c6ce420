// The log's layout without a widget: lines laid out at a width, the rows counted before each line
// by estimate and corrected as lines are laid out, rows found by count and by offset.
#include "app/log/log_layout.h"
#include "support/window_tests.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QtTest>
#include <vector>

using korvath::app::LogLayout;
using korvath::app::LogText;

namespace {

constexpr int kWidth = 200;

// Short lines, and lines that wrap: narrow letters (fewer rows than their length suggests),
// wide ones (more), words, and one long word broken anywhere.
QStringList fixture_lines() {
    return {QStringLiteral("Wiersz 0"),
            QString(120, QLatin1Char('i')),
            QString(60, QLatin1Char('W')),
            QStringLiteral("Kierunek 12: ") + QStringLiteral("numer ").repeated(20).trimmed(),
            QStringLiteral("1234567890").repeated(8),
            QStringLiteral("Wiersz 5")};
}

struct Fixture {
    explicit Fixture(const QStringList& lines = fixture_lines()) : layout(text) {
        for (const QString& line : lines) {
            text.append(line);
        }
        text.show_stored();
        layout.on_rows_corrected(
            [this](qsizetype line, int rows) { corrected.emplace_back(line, rows); });
        layout.reset(QGuiApplication::font(), kWidth);
    }
    // The rows of a line laid out apart from the layout under test, at the same width.
    int rows_of(qsizetype line) const {
        QTextLayout apart(text.line(line), QGuiApplication::font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        apart.setTextOption(option);
        apart.beginLayout();
        int rows = 0;
        for (QTextLine row = apart.createLine(); row.isValid(); row = apart.createLine()) {
            row.setLineWidth(kWidth);
            ++rows;
        }
        apart.endLayout();
        return rows;
    }
    LogText text;
    LogLayout layout;
    std::vector<std::pair<qsizetype, int>> corrected;
};

} // namespace

class TestLogLayout : public QObject {
    Q_OBJECT

private slots:
    // Before a line is laid out its rows are estimated from its length; laying it out corrects
    // the count of every line after it, and tells of each line whose estimate was wrong, once.
    void laying_out_corrects_the_estimates() {
        Fixture f;
        const qsizetype lines = f.text.line_count();
        std::vector<qsizetype> estimated;
        for (qsizetype line = 0; line <= lines; ++line) {
            estimated.push_back(f.layout.rows_before({line, 0}));
        }
        QCOMPARE(estimated.front(), 0);
        QVERIFY(f.corrected.empty());
        std::vector<std::pair<qsizetype, int>> wrong;
        for (qsizetype line = 0; line < lines; ++line) {
            const int rows = f.rows_of(line);
            const auto index = static_cast<std::size_t>(line);
            if (estimated[index + 1] - estimated[index] != rows) {
                wrong.emplace_back(line, rows);
            }
        }
        QVERIFY2(wrong.size() >= 2, "narrow and wide letters are estimated wrongly");
        // From the last line up, so that each correction moves only the total.
        for (qsizetype line = lines - 1; line >= 0; --line) {
            QCOMPARE(f.layout.row_count(line), f.rows_of(line));
            QCOMPARE(f.layout.rows_before({line, 0}), estimated[static_cast<std::size_t>(line)]);
        }
        std::sort(f.corrected.begin(), f.corrected.end());
        QCOMPARE(f.corrected, wrong);
        qsizetype rows = 0;
        for (qsizetype line = 0; line < lines; ++line) {
            QCOMPARE(f.layout.rows_before({line, 0}), rows);
            rows += f.rows_of(line);
        }
        QCOMPARE(f.layout.total_rows(), rows);
        // Laid out again from the cache: no correction.
        f.corrected.clear();
        f.layout.lay_out(1);
        QVERIFY(f.corrected.empty());
        // A new width forgets the layouts: the estimates are back.
        f.layout.reset(QGuiApplication::font(), kWidth);
        QCOMPARE(f.layout.total_rows(), estimated.back());
    }

    // Laying out the end fills a page from the last line upward: those lines are exact, the
    // lines above them still estimated.
    void last_rows_laid_out_exactly() {
        Fixture f;
        const int page = f.rows_of(5) + f.rows_of(4) + 1;
        f.layout.lay_out_last_rows(page);
        std::vector<qsizetype> laid;
        for (const auto& [line, rows] : f.corrected) {
            laid.push_back(line);
        }
        for (const qsizetype line : laid) {
            QVERIFY2(line >= 3, qPrintable(QString::number(line)));
        }
        const qsizetype rows_above = f.layout.rows_before({3, 0});
        QCOMPARE(f.layout.total_rows() - rows_above, f.rows_of(3) + f.rows_of(4) + f.rows_of(5));
    }

    // A count of rows names a row and back, over every row of the text; beyond the ends, the
    // first and the last row.
    void rows_by_count() {
        Fixture f;
        for (qsizetype line = 0; line < f.text.line_count(); ++line) {
            f.layout.lay_out(line);
        }
        qsizetype count = 0;
        for (qsizetype line = 0; line < f.text.line_count(); ++line) {
            for (int row = 0; row < f.layout.row_count(line); ++row, ++count) {
                const LogLayout::Row found = f.layout.row_at(count);
                QCOMPARE(found.line, line);
                QCOMPARE(found.row, row);
                QCOMPARE(f.layout.rows_before(found), count);
            }
        }
        QCOMPARE(f.layout.row_at(-3).line, 0);
        QCOMPARE(f.layout.row_at(count + 10).line, f.text.line_count() - 1);
        QCOMPARE(f.layout.row_at(count + 10).row, f.layout.row_count(f.text.line_count() - 1) - 1);
        LogText empty;
        LogLayout none(empty);
        none.reset(QGuiApplication::font(), kWidth);
        QCOMPARE(none.total_rows(), 0);
        QCOMPARE(none.row_at(5).line, 0);
        QCOMPARE(none.row_span(3, false), (LogText::Span{0, 0}));
    }

    // The screen row of every offset: the row's text, with the line feed after a line's last row
    // (none after the text's last); at a row's end a caret that stands there keeps its row.
    void row_spans() {
        Fixture f;
        const qsizetype line = 3;
        const QTextLayout& laid = *f.layout.lay_out(line).layout;
        QVERIFY(laid.lineCount() > 2);
        const qsizetype base = f.text.offset_of({line, 0});
        for (int r = 0; r < laid.lineCount(); ++r) {
            const QTextLine row = laid.lineAt(r);
            const qsizetype start = base + row.textStart();
            const qsizetype end = start + row.textLength() + (r + 1 == laid.lineCount() ? 1 : 0);
            for (qsizetype offset = start; offset < start + row.textLength(); ++offset) {
                QCOMPARE(f.layout.row_span(offset, false), (LogText::Span{start, end}));
            }
            if (r > 0) {
                // The first offset of a row, when the caret stands at the end of the row before.
                const QTextLine before = laid.lineAt(r - 1);
                QCOMPARE(f.layout.row_span(start, true).first, base + before.textStart());
                QCOMPARE(f.layout.row_of({line, row.textStart()}, true), r - 1);
                QCOMPARE(f.layout.row_of({line, row.textStart()}, false), r);
            }
        }
        const qsizetype count = f.text.character_count();
        QCOMPARE(f.layout.row_span(count, false).second, count);
    }
};

int main(int argc, char** argv) {
    TestLogLayout tests;
    return run_part_tests(tests, argc, argv);
}
#include "log_layout_test.moc"
