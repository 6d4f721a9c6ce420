// The real boxes: modal, titled with the application's title, one OK button, the error icon for
// errors only, a carriage return as a new line, and the frame centred on the screen.
#include "support/window_tests.h"

#include <QMessageBox>
#include <QScreen>
#include <QTimer>

namespace {

// How far a window's frame is from the primary screen's middle, in pixels on each axis.
QPoint off_centre(const QWidget& w) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return w.frameGeometry().center() - screen.center();
}

} // namespace

class TestBoxPresenter : public QObject {
    Q_OBJECT

private slots:
    void real_boxes_show_and_close_data() {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QMessageBox::Icon>("expected_icon");
        QTest::newRow("notice") << false << QMessageBox::NoIcon;
        QTest::newRow("error") << true << QMessageBox::Critical;
    }
    void real_boxes_show_and_close() {
        QFETCH(bool, error);
        QFETCH(QMessageBox::Icon, expected_icon);
        QString title, text, button;
        QMessageBox::Icon icon{};
        qsizetype buttons = 0;
        bool modal = false;
        QPoint off(100, 100);
        bool framed = false;
        bool found = false;
        // Whatever is shown is closed again, found or not: the box waits for its user.
        QTimer::singleShot(0, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            auto* box = qobject_cast<QMessageBox*>(shown);
            if (box == nullptr) {
                if (auto* dialog = qobject_cast<QDialog*>(shown)) {
                    dialog->done(0);
                }
                return;
            }
            found = true;
            off = off_centre(*box);
            framed = box->frameGeometry().size() != box->size();
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons().size();
            modal = box->isModal();
            if (QAbstractButton* first = box->buttons().value(0)) {
                button = first->text();
                first->click();
            } else {
                box->done(0);
            }
        });
        korvath::app::QtBoxPresenter real;
        const QString message = QStringLiteral("Brak pliku MCdb.csv!\rProgram nie może.");
        error ? real.error(nullptr, message) : real.notice(nullptr, message);
        QVERIFY2(found, "no message box was the active modal window");
        QCOMPARE(title, QStringLiteral(KORVATH_BOX_TITLE));
        QCOMPARE(text, QStringLiteral("Brak pliku MCdb.csv!\nProgram nie może."));
        QCOMPARE(icon, expected_icon);
        QCOMPARE(buttons, 1);
        QCOMPARE(button, QStringLiteral("OK"));
        QVERIFY(modal);
        QVERIFY(framed);
        QVERIFY2(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1,
                 qPrintable(QStringLiteral("%1, %2").arg(off.x()).arg(off.y())));
    }
};

int main(int argc, char** argv) {
    TestBoxPresenter tests;
    return run_tests(tests, argc, argv);
}

#include "box_presenter_test.moc"
