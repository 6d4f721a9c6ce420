// The save-report command through the real TForm1: the dialog's settings, the report's bytes,
// replacing and keeping files, and the errors of creating and writing.
#include "support.h"

#include "platform/errors.h"

#include <QDate>
#include <QDir>
#include <QLocale>
#include <csignal>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace {

// Clicks the save button of a started window and checks the bytes on disk and the boxes shown. A
// test calls `start`, which fills `s` and `boxes`, sets `boxes->answer` to the path the dialog is
// to give, calls `save` and reads the file back. Qt Test runs `cleanup` after each test function,
// which frees both objects. An unopenable file reads as a marker text, so a missing report can't
// pass for an empty one.
QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Asks the platform layer for the wording, so the tests fix which error code a message must carry
// and not how it is phrased.
QString reason(int code) {
    return QString::fromStdString(korvath::platform::system_reason(code));
}

// The literal is broken before the "e" because a hex escape takes every hex digit that follows it,
// and "e" is one.
const QByteArray three_lines = "Uruhomiono program: Korvath - by Quillmark Lunnvik - 2.0.2\r\n"
                               "Wczytuj\xEA baz\xEA pomocnicz\xB9. Mo\xBF"
                               "e to potrwa\xE6 kilka minut...\r\n"
                               "Program uruchomiony poprawnie - mo\xBFna generowa\xE6 bazy!\r\n";

const QString saved = QStringLiteral("Zapisano raport do pliku!");

} // namespace

class TestRaport : public QObject {
    Q_OBJECT

    RecordingPresenter* boxes = nullptr;
    Started* s = nullptr;

    // A window after its start-up load, with the save dialog answered by `answer`.
    void start(const QString& answer) {
        s = new Started;
        boxes = new RecordingPresenter;
        write_file(s->path("MCdb.csv"), mcdb(2));
        s->start();
        QVERIFY(s->wait_ready());
        // Set after the load, just before the test's own save. An empty answer stands for a
        // cancelled dialog.
        boxes->answer = answer;
    }
    // Hidden and system entries are listed too, so a temporary file left beside the report shows
    // up when the lists from before and after a save are compared.
    QStringList folder_entries() const {
        return QDir(s->dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    void save() { s->okno->Button2->click(); }

private slots:
    void cleanup() {
        delete boxes;
        delete s;
        // Cleared because `cleanup` can run twice in a row: `characters_by_code_page` calls it in
        // its loop and Qt Test calls it again afterwards. Deleting a null pointer does nothing.
        boxes = nullptr;
        s = nullptr;
    }

    void right_after_start_three_lines_and_notice() {
        start({});
        boxes->answer = s->path("raport.txt");
        // Taken before the save, to show that saving adds no line to the log itself.
        const QStringList log = s->okno->Dziennik.lines();
        save();
        QCOMPARE(read_all(s->path("raport.txt")), three_lines);
        QCOMPARE(boxes->texts(false), QStringList{saved});
        QVERIFY(boxes->texts(true).isEmpty());
        QCOMPARE(s->okno->Dziennik.lines(), log);
        QVERIFY(s->okno->Button2->isEnabled());
    }

    void dialog_set_anew_at_every_use() {
        start({});
        const QString expected_name =
            QStringLiteral("raport_") +
            QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat) +
            QStringLiteral(".txt");
        QStringList names, folders;
        boxes->inspect_dialog = [&](QFileDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Zapisz raport generowania do pliku"));
            QCOMPARE(d.nameFilters(), QStringList{QStringLiteral("Pliki tekstowe (*.txt)")});
            QCOMPARE(d.defaultSuffix(), QStringLiteral("txt"));
            QCOMPARE(d.acceptMode(), QFileDialog::AcceptSave);
            QVERIFY(d.testOption(QFileDialog::DontConfirmOverwrite));
            QVERIFY(!d.testOption(QFileDialog::DontUseNativeDialog));
            QVERIFY(d.isSizeGripEnabled());
            // The canonical path resolves symbolic links, so a temporary folder reached through
            // one still compares equal.
            folders << QDir(d.directory()).canonicalPath();
            names << QFileInfo(d.selectedFiles().value(0)).fileName();
            // The user wanders elsewhere; the next use starts over.
            d.setDirectory(QDir::rootPath());
            d.selectFile(QStringLiteral("inny.txt"));
        };
        save();
        save();
        const QString folder = QDir(s->dir.path()).canonicalPath();
        // Two entries in each list also prove that the inspection ran at both uses, so its checks
        // were not skipped.
        QCOMPARE(folders, (QStringList{folder, folder}));
        QCOMPARE(names, (QStringList{expected_name, expected_name}));
    }

    void characters_by_code_page() {
        const struct {
            const char* name;
            std::u16string line;
            QByteArray bytes;
        } cases[] = {
            {"Polish letters", u"Zażółć gęślą jaźń ŻÓŁĆ",
             "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1 \xAF\xD3\xA3\xC6"},
            {"no look-alike", u"Tel ☎ 日本", "Tel ? ??"},
            {"look-alike", u"Señor", "Senor"},
        };
        for (const auto& c : cases) {
            start({});
            boxes->answer = s->path("r.txt");
            s->okno->append_log(c.line);
            save();
            QVERIFY2(read_all(s->path("r.txt")) == three_lines + c.bytes + "\r\n", c.name);
            cleanup();
        }
    }

    void existing_file_replaced_and_nothing_left_beside() {
        start({});
        boxes->answer = s->path("raport.txt");
        // Longer than the report, so that writing over the old file without cutting it would leave
        // a tail of "x" behind.
        write_file(s->path("raport.txt"), QByteArray(5000, 'x'));
        const QStringList before = folder_entries();
        save();
        QCOMPARE(read_all(s->path("raport.txt")), three_lines);
        QCOMPARE(folder_entries(), before);
    }

    void cancel_writes_and_shows_nothing() {
        start({});
        const QStringList before = folder_entries();
        save();
        // The dialog did open, so the unchanged folder comes from the cancel and not from a click
        // that did nothing.
        QCOMPARE(boxes->dialogs, 1);
        QCOMPARE(folder_entries(), before);
        QVERIFY(boxes->boxes.empty());
    }

    void missing_folder_gives_create_error() {
        start({});
        boxes->answer = s->path("nie_ma/raport.txt");
        save();
        QCOMPARE(boxes->boxes.size(), std::size_t{1});
        const QString message = boxes->texts(true).value(0);
        QVERIFY2(message.contains(boxes->answer), qPrintable(message));
        QVERIFY2(message.contains(reason(korvath::platform::error_codes::folder_not_found)),
                 qPrintable(message));
        // The save must not create the folder it failed to find.
        QVERIFY(!QFileInfo::exists(s->path("nie_ma")));
        QVERIFY(s->okno->Button2->isEnabled());
    }

#if !defined(_WIN32)
    // A full device and a file-size limit: POSIX ways to make a write fail part-way.
    void write_to_full_device_gives_write_error() {
        if (!QFileInfo::exists(QStringLiteral("/dev/full"))) {
            QSKIP("no /dev/full here");
        }
        start({});
        boxes->answer = s->path("pelny.txt");
        // Through the link the file opens normally and each write to it then fails with ENOSPC, so
        // the error comes from writing and not from creating.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), boxes->answer));
        save();
        QCOMPARE(boxes->boxes.size(), std::size_t{1});
        QVERIFY(boxes->texts(true).value(0).contains(reason(ENOSPC)));
        // The link must outlive the failed save, neither removed nor replaced by a regular file.
        QCOMPARE(QFileInfo(boxes->answer).symLinkTarget(), QStringLiteral("/dev/full"));
    }

    void failed_write_keeps_older_file() {
        start({});
        boxes->answer = s->path("raport.txt");
        write_file(s->path("raport.txt"), "starszy raport\r\n");
        const QStringList before = folder_entries();
        // A file-size limit below the report's size makes the write fail part-way, as a full
        // disk would.
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
        // ignored, the write fails with EFBIG instead and the program can report it.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
        // without privileges.
        small.rlim_cur = 20;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        save();
        // Undone before the first check, since a failing check returns from the test and would
        // leave the limit on for the rest of the run.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, old_handler);

        QCOMPARE(boxes->boxes.size(), std::size_t{1});
        QVERIFY(boxes->texts(true).value(0).contains(reason(EFBIG)));
        QCOMPARE(read_all(s->path("raport.txt")), QByteArray("starszy raport\r\n"));
        QCOMPARE(folder_entries(), before);
    }
#endif
};

int main(int argc, char** argv) {
    TestRaport tests;
    return run_tests(tests, argc, argv);
}

#include "test_raport.moc"
