// What the window tests (QtTest) share: a presenter that records the boxes instead of showing them,
// whole-file reads and writes by Qt's names, a temporary program folder, and a window started in
// it.
#pragma once

#include "app/AOknoGl.h"
#include "app/application.h"
#include "app/box_presenter.h"
#include "app/style.h"
#include "app/version.h"
#include "locality/baza_mc.h"
#include "platform/path_text.h"
#include "support/temp_dir.h"

#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

// Fails the running test, naming what a lookup (a child, a window, an accessible interface, a
// menu) did not find, where the test would otherwise go on with a null pointer and end the whole
// test program. QVERIFY returns from the function it is written in, hence a macro.
#define VERIFY_FOUND(pointer, what)                                                                \
    QVERIFY2((pointer) != nullptr, qPrintable(QStringLiteral("not found: ") + (what)))

struct RecordedBox {
    bool error;
    QString text;
    QStringList log; // Dziennik when the box opened
};

class RecordingPresenter : public korvath::app::BoxPresenter {
public:
    RecordingPresenter() : previous_(korvath::app::set_box_presenter(this)) {}
    ~RecordingPresenter() override { korvath::app::set_box_presenter(previous_); }
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    void notice(QWidget*, const QString& text) override {
        record(false, text);
        if (on_notice) {
            on_notice();
        }
    }
    void error(QWidget*, const QString& text) override { record(true, text); }
    QString save_path(QFileDialog& dialog) override {
        ++dialogs;
        if (inspect_dialog) {
            inspect_dialog(dialog);
        }
        return answer;
    }

    QStringList texts(bool error) const {
        QStringList result;
        for (const RecordedBox& box : boxes) {
            if (box.error == error) {
                result << box.text;
            }
        }
        return result;
    }

    std::vector<RecordedBox> boxes;
    QString answer; // the save dialog's answer; empty is a cancel
    int dialogs = 0;
    std::function<void(QFileDialog&)> inspect_dialog;
    std::function<void()> on_notice; // runs while the notice would be open

private:
    void record(bool error, const QString& text) {
        boxes.push_back({error, text, Form1 != nullptr ? Form1->Dziennik.lines() : QStringList()});
    }
    korvath::app::BoxPresenter* previous_;
};

inline std::filesystem::path path_of(const QString& name) {
    return korvath::platform::path_from_text(name.toStdU16String());
}

// The file's bytes; a file that cannot be read gives a text naming it, which matches no content.
inline QByteArray read_all(const QString& path) {
    const std::filesystem::path file = path_of(path);
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) {
        try {
            return QByteArray::fromStdString(korvath::testing::read_bytes(file));
        } catch (const std::exception&) {
        }
    }
    return "<unreadable " + path.toUtf8() + ">";
}

inline void write_file(const QString& path, const QByteArray& bytes) {
    try {
        korvath::testing::write_bytes(path_of(path), bytes.toStdString());
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
}

// An MCdb.csv of a header and `records` data lines with keys 120000, 120001, ...
inline QByteArray mcdb(int records) {
    QByteArray bytes =
        "mc;kod_pocztowy;poczta;miasto;gmina;powiat;wojewodztwo;mieszkancow;rodzaj\r\n";
    for (int i = 0; i < records; ++i) {
        bytes += QByteArray::number(120000 + i) +
                 ";31-042;Krak\xF3w;Krak\xF3w;Krak\xF3w;Krak\xF3w;ma\xB3opolskie;800000;miasto\r\n";
    }
    return bytes;
}

inline const QString kCaption = QStringLiteral(KORVATH_CAPTION);
// "Uruhomiono" is the given text of the first log line, spelled as given.
inline const QStringList kStartLines{
    QStringLiteral("Uruhomiono program: " KORVATH_CAPTION),
    QStringLiteral("Wczytuję bazę pomocniczą. Może to potrwać kilka minut..."),
};
inline const QString kReadyLine =
    QStringLiteral("Program uruchomiony poprawnie - można generować bazy!");

// A program folder and the window started in it.
struct Started {
    QTemporaryDir dir;
    std::unique_ptr<korvath::Baza_MC> table = std::make_unique<korvath::Baza_MC>();
    std::unique_ptr<TForm1> window;

    // Opens the window as the program does.
    void start() {
        auto& app = static_cast<korvath::app::Application&>(*QCoreApplication::instance());
        window = korvath::app::open_main_window(app, *table, dir.path().toStdU16String());
    }
    // Opens the window on an MCdb.csv of `records` data lines.
    void start_with_table(int records) {
        write_file(path(QStringLiteral("MCdb.csv")), mcdb(records));
        start();
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Waits for the start-up load to end as it should, with the commands enabled.
    bool wait_ready() {
        return QTest::qWaitFor([this] { return window->Button2->isEnabled(); }, 5000);
    }
};

// The user's settings folder for a test program (Qt's settings on Linux live there); the
// program must leave it empty.
inline QString test_config_home() {
    return qEnvironmentVariable("XDG_CONFIG_HOME");
}

// For a part of the window tested alone: the program's fonts (the static Windows kit's offscreen
// platform has none of its own) and Qt's own style.
inline int run_part_tests(QObject& tests, int argc, char** argv) {
    QApplication app(argc, argv);
    korvath::app::prepare_application(app);
    return QTest::qExec(&tests, argc, argv);
}

inline int run_tests(QObject& tests, int argc, char** argv) {
    // Set before Qt first looks for its settings, which it does once.
    const QTemporaryDir config_home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_home.path()));
    korvath::app::Application app(argc, argv);
    korvath::app::prepare_program(app);
    // The tests look at the windows after they close.
    QApplication::setQuitOnLastWindowClosed(false);
    return QTest::qExec(&tests, argc, argv);
}
