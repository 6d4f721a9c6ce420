// The run log over its box: every line kept the moment it comes, the box shown them in batches
// and scrolled to the last, the report's text with CR LF, and emptied with the box.
#include "app/log/log_view.h"
#include "app/run_log.h"
#include "app/run_window.h"
#include "support/window_tests.h"

#include <QApplication>
#include <QScrollBar>
#include <QtTest>

using korvath::app::LogView;
using korvath::app::RunLog;
using korvath::app::RunWindow;

class TestRunLog : public QObject {
    Q_OBJECT

private slots:
    void lines_exact_at_once_and_shown_in_batches() {
        QWidget window;
        window.resize(260, 124);
        auto* view = new LogView(&window);
        view->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        RunLog log(*view);
        // Without an interval every line is shown as it comes.
        log.append(QStringLiteral("od razu"));
        QVERIFY(!log.view_behind());
        log.clear();
        log.set_catch_up_interval(RunWindow::kLogCatchUpMs);
        log.catch_up();
        for (int i = 0; i < 40; ++i) {
            log.append(QStringLiteral("Wiersz %1").arg(i));
        }
        log.catch_up();
        QVERIFY(!log.view_behind());
        QCOMPARE(view->text().line_count(), 40);
        QTRY_COMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
        QVERIFY(!view->character_rect(view->text().character_count() - 1).isEmpty());

        // A line waits for the batch, unless the last catch-up is long enough ago.
        log.append(QStringLiteral("czeka"));
        QVERIFY(log.view_behind());
        QTest::qWait(int(RunWindow::kLogCatchUpMs) + 10);
        log.catch_up_if_due();
        QVERIFY(!log.view_behind());
        QCOMPARE(view->text().line(40), QStringLiteral("czeka"));
        log.append(QStringLiteral("ostatnia"));
        QCOMPARE(log.lines().size(), 42);
        QCOMPARE(log.lines().last(), QStringLiteral("ostatnia"));
        QVERIFY(log.text().ends_with(u"czeka\r\nostatnia\r\n"));
        QVERIFY(log.text().starts_with(u"Wiersz 0\r\nWiersz 1\r\n"));

        log.clear();
        QVERIFY(log.lines().isEmpty());
        QVERIFY(log.text().empty());
        QVERIFY(!log.view_behind());
        QCOMPARE(view->text().character_count(), 0);
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
    }
};

int main(int argc, char** argv) {
    TestRunLog tests;
    return run_part_tests(tests, argc, argv);
}
#include "run_log_test.moc"
