// The generate command on the real window, on the sample inputs: the files in "Gotowe" and the
// run log must match the expected ones byte for byte.
#include "support/window_tests.h"

#include "generation/generation.h"
#include "text/cp1250.h"

#include <QDir>

// One run on the sample inputs; the checks below look at what it left.
class TestGeneration : public QObject {
    Q_OBJECT

    std::unique_ptr<RecordingPresenter> boxes_;
    std::unique_ptr<Started> program_;
    const QDir expected_{QStringLiteral(KORVATH_EXPECTED_DIR)};
    const QDir expected_area_files_{expected_.filePath(QStringLiteral("Gotowe"))};

private slots:
    void initTestCase() {
        boxes_ = std::make_unique<RecordingPresenter>();
        program_ = std::make_unique<Started>();
        const QDir examples(QStringLiteral(KORVATH_EXAMPLES_DIR));
        for (const QString& name : {QStringLiteral("MCdb.csv"), QStringLiteral("T1-PSTN.xml")}) {
            QVERIFY(QFile::copy(examples.filePath(name), program_->path(name)));
        }
        program_->start();
        QVERIFY(program_->wait_ready());

        QTest::mouseClick(program_->window->Button1, Qt::LeftButton);
    }
    void cleanupTestCase() {
        program_.reset();
        boxes_.reset();
    }

    void log_and_boxes_are_the_runs() {
        const QStringList report =
            QString::fromStdU16String(
                korvath::text::cp1250_decode(
                    read_all(expected_.filePath(QStringLiteral("raport.txt"))).toStdString()))
                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QVERIFY(!report.isEmpty());
        // The confirmation comes after the total line, and the log is then exactly the run's.
        QCOMPARE(boxes_->texts(false), QStringList{QStringLiteral("Plik wygenerowany poprawnie!")});
        QVERIFY(boxes_->texts(true).isEmpty());
        QCOMPARE(boxes_->boxes.front().log, report);
        QVERIFY(program_->window->Button1->isEnabled());
        QVERIFY(program_->window->Button2->isEnabled());
        QCOMPARE(program_->window->run_window().progress_position(),
                 program_->window->run_window().progress_maximum());
    }

    void area_files_are_the_expected_ones() {
        const QDir area_files(program_->path(QStringLiteral("Gotowe")));
        QCOMPARE(area_files.entryList(QDir::Files), expected_area_files_.entryList(QDir::Files));
    }

    void area_file_matches_byte_for_byte_data() {
        QTest::addColumn<QString>("name");
        for (const QString& name : expected_area_files_.entryList(QDir::Files)) {
            QTest::newRow(qPrintable(name)) << name;
        }
    }
    void area_file_matches_byte_for_byte() {
        QFETCH(QString, name);
        const QByteArray want = read_all(expected_area_files_.filePath(name));
        QVERIFY(!want.isEmpty());
        QVERIFY(read_all(program_->path(QStringLiteral("Gotowe/") + name)) == want);
    }

    // The window's named area-file operations reach the core's: the file it opens gets its
    // header, a six-character beginning its thousand rows, anything shorter nothing, and the
    // close writes it out.
    void named_area_file_operations_write_through_the_window() {
        TForm1& form = *program_->window;
        form.Otworz_plik_kierunku(u"99");
        form.Generuj_Numery(u"124210");
        form.Generuj_Numery(u"12421");
        form.Zamknij_plik_kierunku();
        const QStringList lines =
            QString::fromStdU16String(
                korvath::text::cp1250_decode(
                    read_all(program_->path(QStringLiteral("Gotowe/kierunkowy_99.csv")))
                        .toStdString()))
                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1001);
        QCOMPARE(lines.front(),
                 QString::fromStdU16String(std::u16string(korvath::kAreaFileHeader)));
        QVERIFY(lines[1].startsWith(QStringLiteral("124210000;31-888;")));
        QVERIFY(lines.last().startsWith(QStringLiteral("124210999;31-888;")));
    }
};

int main(int argc, char** argv) {
    TestGeneration tests;
    return run_tests(tests, argc, argv);
}

#include "generate_command_test.moc"
