// The generate command on the real window, on the sample inputs: the files in "Gotowe" and the
// run log must match the expected ones byte for byte.
#include "support.h"

#include "platform/cp1250.h"

#include <QDir>

namespace {

// Runs one generation from a real button click and compares everything it leaves behind with
// stored results. The inputs are put in the program's folder before the start, the start-up load
// is waited for, and the click returns only when the run is over, so the checks follow it
// directly. An unopenable file reads as an empty array here, which is why the expected data is
// checked for being non-empty before it is compared.
QByteArray read_all(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

class TestGenerowanie : public QObject {
    Q_OBJECT

private slots:
    void generate_on_the_sample_inputs() {
        RecordingPresenter boxes;
        Started program;
        const QDir examples(QStringLiteral(KORVATH_EXAMPLES_DIR));
        for (const QString& name : {QStringLiteral("MCdb.csv"), QStringLiteral("T1-PSTN.xml")})
            QVERIFY(QFile::copy(examples.filePath(name), program.path(name)));
        program.start();
        QVERIFY(program.wait_ready());

        QTest::mouseClick(program.window->Button1, Qt::LeftButton);

        const QDir expected(QStringLiteral(KORVATH_EXPECTED_DIR));
        // The stored log is in code page 1250 and ends its lines with CR LF; skipping empty parts
        // drops the piece after the last one.
        const QStringList report =
            QString::fromStdU16String(
                korvath::platform::cp1250_decode(
                    read_all(expected.filePath(QStringLiteral("raport.txt"))).toStdString()))
                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QVERIFY(!report.isEmpty());
        // The confirmation comes after the total line, and the log is then exactly the run's.
        QCOMPARE(boxes.texts(false), QStringList{QStringLiteral("Plik wygenerowany poprawnie!")});
        QVERIFY(boxes.texts(true).isEmpty());
        QCOMPARE(boxes.boxes.front().log, report);
        QVERIFY(program.window->Button1->isEnabled());
        QVERIFY(program.window->Button2->isEnabled());
        QCOMPARE(program.window->progress_position(), program.window->progress_maximum());

        const QDir gotowe(program.path(QStringLiteral("Gotowe")));
        const QDir expected_gotowe(expected.filePath(QStringLiteral("Gotowe")));
        // The loop below goes over the expected names only, so an extra output file is caught
        // here.
        QCOMPARE(gotowe.entryList(QDir::Files), expected_gotowe.entryList(QDir::Files));
        for (const QString& name : expected_gotowe.entryList(QDir::Files)) {
            const QByteArray want = read_all(expected_gotowe.filePath(name));
            QVERIFY(!want.isEmpty());
            QVERIFY2(read_all(gotowe.filePath(name)) == want, qPrintable(name));
        }
    }
};

int main(int argc, char** argv) {
    TestGenerowanie tests;
    return run_tests(tests, argc, argv);
}

#include "test_generation.moc"
