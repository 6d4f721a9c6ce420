// The program from a folder whose name holds Polish letters, letters outside every 8-bit code page
// (Cyrillic, Greek, CJK, an emoji) and spaces, deeper than 260 characters: Qt's Polish texts and
// the bundled fonts found there, the inputs read, "Gotowe" written, the report saved; and the
// error box when "Gotowe" cannot be made.
#include "support/window_tests.h"

#include "app/report_file.h"
#include "platform/path_text.h"
#include "text/cp1250.h"

#include <QDir>
#include <QFontDatabase>

namespace {

const QString kFolderName = QStringLiteral("Łukasz Żółć Дані Δεδομένα 数据 📞");

std::filesystem::path native(const QString& path) {
    return korvath::platform::path_from_text(path.toStdU16String());
}

} // namespace

class TestFolders : public QObject {
    Q_OBJECT

    QTemporaryDir base_;
    const QDir expected_{QStringLiteral(KORVATH_EXPECTED_DIR)};

    // A fresh folder of kFolderName folders inside each other, past 300 characters.
    QString deep_folder(const QString& first) {
        QString folder = base_.filePath(first);
        while (folder.size() <= 300) {
            folder += u'/' + kFolderName;
        }
        [&] { QVERIFY(QDir().mkpath(folder)); }();
        return folder;
    }

private slots:
    void qt_polish_texts_are_found_there() {
        const QString folder = deep_folder(QStringLiteral("qt"));
        QVERIFY(QDir(folder).mkdir(QStringLiteral("translations")));
        const QString catalogue = folder + QStringLiteral("/translations/qtbase_pl.qm");
        QVERIFY(QFile::copy(QStringLiteral(KORVATH_QT_POLISH), catalogue));
        QCOMPARE(QDir::fromNativeSeparators(korvath::app::load_qt_polish(*qApp, native(folder))),
                 catalogue);
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"),
                 QStringLiteral("Szukaj w:"));
    }

    void bundled_fonts_are_found_there() {
#if !defined(KORVATH_TAHOMA)
        QSKIP("no stand-in Tahoma to bundle in this build");
#else
        if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
            QSKIP("the system has Tahoma: the bundled copy is not looked for");
        }
        const QString folder = deep_folder(QStringLiteral("fonts"));
        QVERIFY(QDir(folder).mkdir(QStringLiteral("fonts")));
        QVERIFY(QFile::copy(QStringLiteral(KORVATH_TAHOMA),
                            folder + QStringLiteral("/fonts/tahoma.ttf")));
        QCOMPARE(korvath::app::load_tahoma(native(folder)), native(folder) / "fonts");
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Tahoma")));
#endif
    }

    // The whole run there: inputs read, the sample run's area files, the report in this system's
    // code page.
    void generation_and_report_work_there() {
        const QString folder = deep_folder(QStringLiteral("run"));
        const QDir examples(QStringLiteral(KORVATH_EXAMPLES_DIR));
        for (const QString& name : {QStringLiteral("MCdb.csv"), QStringLiteral("T1-PSTN.xml")}) {
            QVERIFY(QFile::copy(examples.filePath(name), folder + u'/' + name));
        }
        RecordingPresenter boxes;
        korvath::Baza_MC table;
        TForm1 window(table, native(folder));
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return window.Button2->isEnabled(); }, 5000));
        QVERIFY(boxes.boxes.empty());
        QTest::mouseClick(window.Button1, Qt::LeftButton);
        QCOMPARE(boxes.texts(false), QStringList{QStringLiteral("Plik wygenerowany poprawnie!")});

        const QDir expected_area_files(expected_.filePath(QStringLiteral("Gotowe")));
        const QDir area_files(folder + QStringLiteral("/Gotowe"));
        QCOMPARE(area_files.entryList(QDir::Files), expected_area_files.entryList(QDir::Files));
        for (const QString& name : expected_area_files.entryList(QDir::Files)) {
            QVERIFY2(read_all(area_files.filePath(name)) ==
                         read_all(expected_area_files.filePath(name)),
                     qPrintable(name));
        }

        boxes.answer = folder + QStringLiteral("/raport łódź 数据.txt");
        QTest::mouseClick(window.Button2, Qt::LeftButton);
        QVERIFY(boxes.texts(true).isEmpty());
        const std::string expected_cp1250 =
            read_all(expected_.filePath(QStringLiteral("raport.txt"))).toStdString();
        const std::string expected =
            korvath::app::report_bytes(korvath::text::cp1250_decode(expected_cp1250));
        QVERIFY(read_all(boxes.answer).toStdString() == expected);
    }

    // "Gotowe" cannot be made (a file has its name): the error box names the folder and the
    // system's reason.
    void error_box_names_the_output_folder() {
        const QString folder = deep_folder(QStringLiteral("blocked"));
        QVERIFY(QFile::copy(
            QDir(QStringLiteral(KORVATH_EXAMPLES_DIR)).filePath(QStringLiteral("T1-PSTN.xml")),
            folder + QStringLiteral("/T1-PSTN.xml")));
        write_file(folder + QStringLiteral("/Gotowe"), "plik");
        RecordingPresenter boxes;
        korvath::Baza_MC table;
        TForm1 window(table, native(folder));
        window.show();
        // No MCdb.csv: the notice, then the commands are enabled.
        QVERIFY(QTest::qWaitFor([&] { return window.Button1->isEnabled(); }, 5000));
        QTest::mouseClick(window.Button1, Qt::LeftButton);
        const QStringList errors = boxes.texts(true);
        QCOMPARE(errors.size(), 1);
        const QString named =
            QString::fromStdString(korvath::platform::path_utf8(native(folder) / "Gotowe"));
        QVERIFY2(errors.front().startsWith(QStringLiteral("Nie można utworzyć folderu „") + named +
                                           QStringLiteral("”: ")),
                 qPrintable(errors.front()));
        QCOMPARE(read_all(folder + QStringLiteral("/Gotowe")), QByteArray("plik"));
    }
};

// Without the start-up's own font and catalogue loading, so that the tests above do it from their
// folders.
int main(int argc, char** argv) {
    korvath::app::Application app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    TestFolders tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "folders_test.moc"
