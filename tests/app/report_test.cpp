// The save-report command through the real TForm1: the dialog's settings and proposed name, the
// report's bytes, replacing and keeping files, and the errors of creating and writing.
#include "support/error_names.h"
#include "support/window_tests.h"

#include "app/report_file.h"
#include "platform/errors.h"
#include "support/full_device.h"
#include "text/cp1250.h"

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QUrl>
#include <csignal>
#include <cstdio>
#include <string_view>
#if !defined(_WIN32)
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if !defined(_WIN32)
// The system's reason alone, for the POSIX cases that name no file.
QString reason(int code) {
    return QString::fromStdString(korvath::platform::system_reason(code));
}
#endif

// In Windows-1250, converted to the system's code page where the report follows it (Windows).
const QByteArray kThreeLines =
    QByteArray::fromStdString(korvath::app::report_bytes(korvath::text::cp1250_decode(
        "Uruhomiono program: " KORVATH_CAPTION "\r\n"
        "Wczytuj\xEA baz\xEA pomocnicz\xB9. Mo\xBF"
        "e to potrwa\xE6 kilka minut...\r\n"
        "Program uruchomiony poprawnie - mo\xBFna generowa\xE6 bazy!\r\n")));

const QString kSavedNotice = QStringLiteral("Zapisano raport do pliku!");

// The name the window should propose today, worked out apart from the program's code.
QString expected_name_today() {
    QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    date.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")),
                 QStringLiteral("-"));
    return QStringLiteral("raport_") + date + QStringLiteral(".txt");
}

// Every key and value of Qt's own settings in the user's store (QtProject.conf, or the registry
// on Windows), one "key=value" a key.
QStringList qt_settings() {
    const QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    QStringList result;
    for (const QString& key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        result << key + u'=' +
                      (value.typeId() == QMetaType::QStringList
                           ? value.toStringList().join(QStringLiteral(", "))
                           : value.toString());
    }
    return result;
}

// Another Qt program's own use of its file dialog, run as a child of this test program (see
// main) in the same settings folder: it goes to a folder of its own, lists it, keeps it in the
// side bar and closes. Qt writes what it keeps of the dialog as the dialog is destroyed, so the
// settings are those a real program leaves, every key of them.
constexpr std::string_view kAnotherProgramMode = "--another-programs-dialog";

bool run_another_programs_dialog(const QString& root, const QString& folder) {
    QProcess child;
    QStringList arguments{QString::fromLatin1(kAnotherProgramMode), root, folder};
#if defined(_WIN32)
    // Wine hands no QT_* variable to a Windows program.
    arguments << QStringLiteral("-platform") << QStringLiteral("offscreen");
#endif
    child.start(QCoreApplication::applicationFilePath(), arguments);
    return child.waitForFinished(30000) && child.exitStatus() == QProcess::NormalExit &&
           child.exitCode() == 0;
}

int another_programs_dialog(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt's own arguments are taken out; the names come as UTF-16, whatever their letters.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        return 2;
    }
    const QString& root = arguments[2];
    const QString& folder = arguments[3];
    QFileDialog dialog(nullptr, QStringLiteral("Otwórz zdjęcie"), root);
    dialog.setViewMode(QFileDialog::List);
    dialog.setSidebarUrls({QUrl::fromLocalFile(folder)});
    dialog.show();
    QCoreApplication::processEvents();
    dialog.setDirectory(folder);
    QCoreApplication::processEvents();
    dialog.reject();
    return 0;
}

#if !defined(_WIN32)
// The saves that depend on who may write what run in a child process of this test program (see
// main), as an unprivileged user when the tests run as root, for whom permission bits mean
// nothing. The child's output is the error message, if any.
constexpr std::string_view kSaveMode = "--save-as-user";
constexpr uid_t kUnprivileged = 65534;

struct ChildSave {
    bool saved;
    QString message;
};

ChildSave save_in_child(const QString& program, const QString& path, const QByteArray& bytes) {
    QProcess child;
    if (geteuid() == 0) {
        child.setChildProcessModifier([] {
            if (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 ||
                setuid(kUnprivileged) != 0) {
                _exit(125);
            }
        });
    }
    child.start(program, {QString::fromLatin1(kSaveMode), path, QString::fromLatin1(bytes)});
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() > 1) {
        return {false, QStringLiteral("child failed: ") + child.readAllStandardError()};
    }
    return {child.exitCode() == 0, QString::fromUtf8(child.readAllStandardOutput())};
}

int save_as_child(const char* path, const char* bytes) {
    try {
        korvath::app::write_file_replacing(QFile::decodeName(path), bytes);
        return 0;
    } catch (const std::exception& e) {
        std::fputs(e.what(), stdout);
        return 1;
    }
}
#endif

} // namespace

class TestReport : public QObject {
    Q_OBJECT

    std::unique_ptr<RecordingPresenter> boxes_;
    std::unique_ptr<Started> program_;

    // A window after its start-up load, with the save dialog answered by `answer`.
    void start(const QString& answer) {
        program_ = std::make_unique<Started>();
        boxes_ = std::make_unique<RecordingPresenter>();
        write_file(program_->path("MCdb.csv"), mcdb(2));
        program_->start();
        QVERIFY(program_->wait_ready());
        boxes_->answer = answer;
    }
    QStringList folder_entries() const {
        return QDir(program_->dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    void save() { program_->window->Button2->click(); }

    // What the save dialog shows when a window started in a fresh program folder opens it, the
    // folder written as "<program folder>" so that two starts compare; the window is left open.
    void open_dialog_as_seen(QStringList& state) {
        start({});
        const QString folder = QDir(program_->dir.path()).canonicalPath();
        const QString today = expected_name_today();
        const QString home = QDir::cleanPath(QDir::homePath());
        const auto named = [&folder, &home](const QString& path) {
            if (QDir(path).canonicalPath() == folder) {
                return QStringLiteral("<program folder>");
            }
            return QDir::cleanPath(path) == home ? QStringLiteral("<home>") : path;
        };
        boxes_->inspect_dialog = [&](QFileDialog& d) {
            QStringList history, side_bar;
            for (const QString& entry : d.history()) {
                history << named(entry);
            }
            for (const QUrl& url : d.sidebarUrls()) {
                side_bar << (url.toLocalFile().isEmpty() ? url.toString()
                                                         : named(url.toLocalFile()));
            }
            const QString name = QFileInfo(d.selectedFiles().value(0)).fileName();
            state << QStringLiteral("view: ") + (d.viewMode() == QFileDialog::Detail
                                                     ? QStringLiteral("detail")
                                                     : QStringLiteral("list"))
                  << QStringLiteral("folder: ") + named(d.directory().path())
                  << QStringLiteral("history: ") + history.join(QStringLiteral(" | "))
                  << QStringLiteral("name: ") +
                         // Midnight may pass meanwhile.
                         (name == today || name == expected_name_today()
                              ? QStringLiteral("the proposed one")
                              : name)
                  << QStringLiteral("side bar: ") + side_bar.join(QStringLiteral(" | "));
        };
        save();
        QCOMPARE(boxes_->dialogs, 1);
    }

private slots:
    void cleanup() {
        boxes_.reset();
        program_.reset();
    }

    void right_after_start_three_lines_and_notice() {
        start({});
        boxes_->answer = program_->path("raport.txt");
        const QStringList log = program_->window->Dziennik.lines();
        save();
        QCOMPARE(read_all(program_->path("raport.txt")), kThreeLines);
        QCOMPARE(boxes_->texts(false), QStringList{kSavedNotice});
        QVERIFY(boxes_->texts(true).isEmpty());
        QCOMPARE(program_->window->Dziennik.lines(), log);
        QVERIFY(program_->window->Button2->isEnabled());
    }

    // The ctest entries that run these tests under a given LANG say which locale Qt must see.
    void runs_in_the_locale_asked_for() {
        const QString asked = qEnvironmentVariable("KORVATH_TEST_LOCALE");
        if (asked.isEmpty()) {
            QSKIP("no locale asked for: the environment's own");
        }
        QCOMPARE(QLocale::system().name(), asked);
    }

    void proposed_name_data() {
        QTest::addColumn<QString>("date_text");
        QTest::addColumn<QString>("name");
        const QDate day(2026, 12, 15);
        const auto short_date = [&](const char* locale) {
            return QLocale(QString::fromLatin1(locale)).toString(day, QLocale::ShortFormat);
        };
        QTest::newRow("en_US, slashes") << short_date("en_US") << "raport_12-15-26.txt";
        QTest::newRow("pl_PL, dots kept") << short_date("pl_PL") << "raport_15.12.2026.txt";
        QTest::newRow("C, blanks kept") << short_date("C") << "raport_15 Dec 2026.txt";
        QTest::newRow("sv_SE, hyphens kept") << short_date("sv_SE") << "raport_2026-12-15.txt";
        QTest::newRow("fa_IR, other digits kept")
            << short_date("fa_IR") << QString::fromUtf16(u"raport_۲۰۲۶-۱۲-۱۵.txt");
        QTest::newRow("every forbidden character")
            << QStringLiteral("a/b\\c:d*e?f\"g<h>i|j") << "raport_a-b-c-d-e-f-g-h-i-j.txt";
        const QChar unit_separator(0x1f), del(0x7f);
        QTest::newRow("control codes, not 32 and up")
            << QStringLiteral("1\t2\n3") + unit_separator + QStringLiteral("4 5") + del + u'6'
            << QStringLiteral("raport_1-2-3-4 5") + del + QStringLiteral("6.txt");
        QTest::newRow("NUL") << QString(QChar(0)) << "raport_-.txt";
    }
    void proposed_name() {
        QFETCH(QString, date_text);
        QFETCH(QString, name);
        QCOMPARE(korvath::app::proposed_report_name(date_text), name);
    }

    void dialog_set_anew_at_every_use() {
        start({});
        const QString today = expected_name_today();
        QStringList names, folders;
        boxes_->inspect_dialog = [&](QFileDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Zapisz raport generowania do pliku"));
            QCOMPARE(d.nameFilters(), QStringList{QStringLiteral("Pliki tekstowe (*.txt)")});
            QCOMPARE(d.defaultSuffix(), QStringLiteral("txt"));
            QCOMPARE(d.acceptMode(), QFileDialog::AcceptSave);
            QVERIFY(d.testOption(QFileDialog::DontConfirmOverwrite));
            QVERIFY(!d.testOption(QFileDialog::DontUseNativeDialog));
            QVERIFY(d.isSizeGripEnabled());
            folders << QDir(d.directory()).canonicalPath();
            names << QFileInfo(d.selectedFiles().value(0)).fileName();
            // The user wanders elsewhere; the next use starts over.
            d.setDirectory(QDir::rootPath());
            d.selectFile(QStringLiteral("inny.txt"));
        };
        save();
        save();
        const QString folder = QDir(program_->dir.path()).canonicalPath();
        QCOMPARE(folders, (QStringList{folder, folder}));
        // Midnight may pass meanwhile.
        const QString tomorrow = expected_name_today();
        for (const QString& name : names) {
            QVERIFY2(name == today || name == tomorrow, qPrintable(name));
        }
        QCOMPARE(names.size(), 2);
    }

    // What another Qt program left of its file dialog in the user's settings (a list view, its
    // history, its last folder and side bar) is neither used nor changed: the dialog opens as on
    // a clean machine, and the settings stay as they were.
    void others_dialog_settings_neither_used_nor_changed() {
        QStringList clean;
        open_dialog_as_seen(clean);
        // The side bar Qt gives on a clean machine: the computer and the home folder.
        QCOMPARE(clean, (QStringList{
                            QStringLiteral("view: detail"),
                            QStringLiteral("folder: <program folder>"),
                            QStringLiteral("history: <program folder>"),
                            QStringLiteral("name: the proposed one"),
                            QStringLiteral("side bar: file: | <home>"),
                        }));
        cleanup();

        const QTemporaryDir others;
        QVERIFY(QDir(others.path()).mkpath(QStringLiteral("zdjęcia")));
        const QString other_folder = others.filePath(QStringLiteral("zdjęcia"));
        const QString file = test_config_home() + QStringLiteral("/QtProject.conf");
        // Removed again whatever the outcome, for the tests that expect a clean store.
        const auto unseed = qScopeGuard([&file] {
            QSettings(QSettings::UserScope, QStringLiteral("QtProject")).remove(QString());
            QFile::remove(file);
        });
        QVERIFY(run_another_programs_dialog(others.path(), other_folder));
        const QStringList seeded = qt_settings();
        // What the other program chose, and what Qt keeps beside it: the side bar's width above
        // all, without which Qt applies neither the side bar nor the history it reads.
        const auto value_of = [&seeded](const QString& key) {
            const QStringList found = seeded.filter(
                QRegularExpression(QStringLiteral("^FileDialog/") + key + QStringLiteral("=")));
            return found.isEmpty() ? QString() : found.first().section(u'=', 1, -1);
        };
        QVERIFY2(value_of(QStringLiteral("viewMode")) == QStringLiteral("List"),
                 qPrintable(seeded.join(u'\n')));
        for (const QString& key : {QStringLiteral("lastVisited"), QStringLiteral("history"),
                                   QStringLiteral("shortcuts")}) {
            QVERIFY2(value_of(key).endsWith(QStringLiteral("/zdjęcia")),
                     qPrintable(seeded.join(u'\n')));
        }
        for (const QString& key : {QStringLiteral("sidebarWidth"), QStringLiteral("treeViewHeader"),
                                   QStringLiteral("qtVersion")}) {
            QVERIFY2(!value_of(key).isEmpty(), qPrintable(seeded.join(u'\n')));
        }
#if !defined(_WIN32)
        const QByteArray seeded_bytes = read_all(file);
#endif

        QStringList seen;
        open_dialog_as_seen(seen);
        QCOMPARE(seen, clean);
        cleanup();
        QCOMPARE(qt_settings(), seeded);
#if !defined(_WIN32)
        QCOMPARE(read_all(file), seeded_bytes);
        QCOMPARE(QDir(test_config_home())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("QtProject.conf")});
#endif
    }

    // The proposed name is saved as it stands: a file in the program's folder, not a path.
    void proposed_name_saves_at_once() {
        start({});
        boxes_->inspect_dialog = [&](QFileDialog& d) {
            boxes_->answer = d.selectedFiles().value(0);
        };
        save();
        QCOMPARE(boxes_->texts(true), QStringList{});
        QCOMPARE(QFileInfo(boxes_->answer).dir().canonicalPath(),
                 QDir(program_->dir.path()).canonicalPath());
        QCOMPARE(read_all(boxes_->answer), kThreeLines);
    }

    void characters_by_code_page_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Polish letters")
            << QString::fromUtf16(u"Zażółć gęślą jaźń ŻÓŁĆ")
            << QByteArray("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1 \xAF\xD3\xA3\xC6");
        QTest::newRow("no look-alike")
            << QString::fromUtf16(u"Tel ☎ 日本") << QByteArray("Tel ? ??");
        QTest::newRow("look-alike") << QString::fromUtf16(u"Señor") << QByteArray("Senor");
    }
    void characters_by_code_page() {
        QFETCH(QString, line);
        QFETCH(QByteArray, bytes);
        if (korvath::app::report_bytes(u"ę") != "\xEA") {
            QSKIP(
                "the rows are Windows-1250's; other code pages: ReportInCodePage (platform tests)");
        }
        start({});
        boxes_->answer = program_->path("r.txt");
        program_->window->run_window().append_log(line.toStdU16String());
        save();
        QCOMPARE(read_all(program_->path("r.txt")), kThreeLines + bytes + "\r\n");
    }

    void existing_file_replaced_and_nothing_left_beside() {
        start({});
        boxes_->answer = program_->path("raport.txt");
        write_file(program_->path("raport.txt"), QByteArray(5000, 'x'));
        const QStringList before = folder_entries();
        save();
        QCOMPARE(read_all(program_->path("raport.txt")), kThreeLines);
        QCOMPARE(folder_entries(), before);
    }

    void cancel_writes_and_shows_nothing() {
        start({});
        const QStringList before = folder_entries();
        save();
        QCOMPARE(boxes_->dialogs, 1);
        QCOMPARE(folder_entries(), before);
        QVERIFY(boxes_->boxes.empty());
    }

#if !defined(_WIN32)
    // Links and permission bits: POSIX.
    void link_followed_and_permissions_kept() {
        start({});
        QVERIFY(QDir(program_->dir.path()).mkdir(QStringLiteral("cel")));
        const QString target = program_->path("cel/raport.txt");
        write_file(target, "stary\r\n");
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        boxes_->answer = program_->path("skrot.txt");
        QVERIFY(QFile::link(target, boxes_->answer));
        save();
        QCOMPARE(boxes_->texts(false), QStringList{kSavedNotice});
        QCOMPARE(QFileInfo(boxes_->answer).symLinkTarget(), target);
        QCOMPARE(read_all(target), kThreeLines);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t{0640});
        QCOMPARE(QDir(program_->path("cel"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("raport.txt")});
    }

#endif

    void create_errors_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        using namespace korvath::platform::error_codes;
        QTest::newRow("missing folder") << "nie_ma/raport.txt" << kFolderNotFound;
        QTest::newRow("under a regular file") << "plik.txt/raport.txt" << kNotAFolder;
        QTest::newRow("a folder") << "folder" << kIsAFolder;
    }
    void create_errors() {
        QFETCH(QString, name);
        QFETCH(int, code);
        start({});
        write_file(program_->path("plik.txt"), "plik\r\n");
        QVERIFY(QDir(program_->dir.path()).mkdir(QStringLiteral("folder")));
        const QStringList before = folder_entries();
        boxes_->answer = program_->path(name);
        save();
        QCOMPARE(boxes_->boxes.size(), std::size_t{1});
        const QString message = boxes_->texts(true).value(0);
        QVERIFY2(message.startsWith(QStringLiteral("Nie można utworzyć pliku")),
                 qPrintable(message));
        QVERIFY2(korvath::testing::lacks_file_and_reason(message.toStdString(),
                                                         path_of(boxes_->answer), code)
                     .empty(),
                 qPrintable(message));
        QCOMPARE(folder_entries(), before);
        QCOMPARE(read_all(program_->path("plik.txt")), QByteArray("plik\r\n"));
        QVERIFY(QDir(program_->path("folder")).isEmpty());
        QVERIFY(program_->window->Button2->isEnabled());
    }

    // Who may write: a read-only file is refused even where a new file could take its place; a
    // writable file in a folder without write access is written in place; a new file there
    // cannot be created. As root these run in a child as an unprivileged user.
#if !defined(_WIN32)
    // Who may write, devices and file-size limits are made the POSIX way.
    void write_access_respected() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto native = [](const QString& path) { return QFile::encodeName(path); };
        QCOMPARE(::chmod(native(dir.path()).constData(), 0755), 0);
        const QString test_program = dir.filePath(QStringLiteral("zapis"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), test_program));
        QCOMPARE(::chmod(native(test_program).constData(), 0755), 0);

        const bool root = geteuid() == 0;
        // "rw": the user may write the folder, not the file in it.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("rw")));
        const QString read_only = dir.filePath(QStringLiteral("rw/tylko_odczyt.txt"));
        write_file(read_only, "stary\r\n");
        QCOMPARE(::chmod(native(read_only).constData(), 0444), 0);
        QCOMPARE(::chmod(native(dir.filePath(QStringLiteral("rw"))).constData(), 0777), 0);
        // "ro": the user may write the file, not the folder.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ro")));
        const QString writable = dir.filePath(QStringLiteral("ro/moj.txt"));
        write_file(writable, QByteArray(5000, 'x'));
        if (root) {
            QCOMPARE(::chown(native(writable).constData(), kUnprivileged, kUnprivileged), 0);
        }
        QCOMPARE(::chmod(native(dir.filePath(QStringLiteral("ro"))).constData(), 0555), 0);

        const ChildSave refused = save_in_child(test_program, read_only, "nowy");
        QVERIFY2(!refused.saved, qPrintable(refused.message));
        QVERIFY2(refused.message.startsWith(QStringLiteral("Nie można utworzyć pliku")) &&
                     refused.message.contains(read_only) &&
                     refused.message.contains(reason(EACCES)),
                 qPrintable(refused.message));
        QCOMPARE(read_all(read_only), QByteArray("stary\r\n"));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("rw")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("tylko_odczyt.txt")});

        const ChildSave in_place = save_in_child(test_program, writable, "nowy");
        QVERIFY2(in_place.saved, qPrintable(in_place.message));
        QCOMPARE(read_all(writable), QByteArray("nowy"));

        const QString new_file = dir.filePath(QStringLiteral("ro/nowy.txt"));
        const ChildSave not_created = save_in_child(test_program, new_file, "nowy");
        QVERIFY2(!not_created.saved && not_created.message.contains(new_file) &&
                     not_created.message.contains(reason(EACCES)),
                 qPrintable(not_created.message));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("ro")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("moj.txt")});
        QCOMPARE(::chmod(native(dir.filePath(QStringLiteral("ro"))).constData(), 0755), 0);
    }

    void write_to_full_device_gives_write_error() {
        start({});
        // A full-disk node of the test's own: a save that mistook the device for a file would
        // put a regular file in its place, and so must never be pointed at /dev/full itself.
        const korvath::testing::FullDevice device(
            std::filesystem::path(program_->dir.path().toStdString()));
        if (!device.available()) {
            QSKIP(device.why_not().c_str());
        }
        const QString node = QString::fromStdString(device.path().string());
        boxes_->answer = program_->path("pelny.txt");
        QVERIFY(QFile::link(node, boxes_->answer));
        save();
        QCOMPARE(boxes_->boxes.size(), std::size_t{1});
        // Still the device, not a regular file put in its place.
        QVERIFY(device.still_device());
        QCOMPARE(QFileInfo(boxes_->answer).symLinkTarget(), node);
        QVERIFY2(
            boxes_->texts(true).value(0).contains(reason(ENOSPC)),
            qPrintable(QStringLiteral("errors: [%1], notices: [%2]")
                           .arg(boxes_->texts(true).join(u'|'), boxes_->texts(false).join(u'|'))));
    }

    void failed_write_keeps_older_file() {
        start({});
        boxes_->answer = program_->path("raport.txt");
        write_file(program_->path("raport.txt"), "starszy raport\r\n");
        const QStringList before = folder_entries();
        // A file-size limit below the report's size makes the write fail part-way, as a full
        // disk would.
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 20;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        save();
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, old_handler);

        QCOMPARE(boxes_->boxes.size(), std::size_t{1});
        QVERIFY(boxes_->texts(true).value(0).contains(reason(EFBIG)));
        QCOMPARE(read_all(program_->path("raport.txt")), QByteArray("starszy raport\r\n"));
        QCOMPARE(folder_entries(), before);
    }
#endif
};

int main(int argc, char** argv) {
    if (argc >= 2 && argv[1] == kAnotherProgramMode) {
        return another_programs_dialog(argc, argv);
    }
#if !defined(_WIN32)
    if (argc == 4 && argv[1] == kSaveMode) {
        return save_as_child(argv[2], argv[3]);
    }
#endif
    TestReport tests;
    return run_tests(tests, argc, argv);
}

#include "report_test.moc"
