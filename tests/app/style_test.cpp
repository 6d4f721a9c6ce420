// The style: found by its name in any letter case, applied to the application, or reported in
// the error box when there is none of that name.
#include "support/window_tests.h"

// Exercises the style lookup and its use on the running application. The lookup test is
// data-driven: Qt Test calls the `_data` slot first and then runs the test body once per row. The
// other test applies a known name and then an unknown one to the same application object, so its
// second half builds on the sheet its first half left in place.
class TestStyle : public QObject {
    Q_OBJECT

private slots:
    void style_lookup_ignores_letter_case_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        for (const char* name : {"Carbon", "carbon", "CARBON", "cArBoN"}) {
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        }
        QTest::newRow("empty") << QString() << false;
        for (const char* name : {"Carbo", "Carbon ", "Grafit"}) {
            QTest::newRow(name) << QString::fromLatin1(name) << false;
        }
    }
    void style_lookup_ignores_letter_case() {
        QFETCH(QString, name);
        QFETCH(bool, known);
        using korvath::app::find_style;
        QVERIFY(find_style(u"Carbon") != nullptr);
        // Comparing pointers shows more than a non-null check: each known spelling must reach the
        // very style the exact name gives.
        QCOMPARE(find_style(name), known ? find_style(u"Carbon") : nullptr);
    }

    void style_applied_or_reported() {
        RecordingPresenter boxes;
        auto& app = *qApp;
        korvath::app::apply_style_or_report(app, u"CARBON");
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(51, 51, 51));
        QCOMPARE(QApplication::palette().color(QPalette::Base), QColor(25, 25, 25));
        QVERIFY(!app.styleSheet().isEmpty());

        // Kept to show that a failed lookup leaves the style already applied in force.
        const QString sheet = app.styleSheet();
        korvath::app::apply_style_or_report(app, u"Grafit");
        QCOMPARE(boxes.texts(true).size(), 1);
        QVERIFY(boxes.texts(true)[0].contains(QStringLiteral("Grafit")));
        QCOMPARE(app.styleSheet(), sheet);
    }
};

int main(int argc, char** argv) {
    TestStyle tests;
    return run_tests(tests, argc, argv);
}

#include "style_test.moc"
