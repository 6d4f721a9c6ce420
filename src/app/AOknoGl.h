// The main window: its controls, the run log and the progress bar that the core reports to, the
// start-up sequence that loads the locality table, and the save-report command.
#pragma once

#include "app/log/log_view.h"
#include "app/run_log.h"
#include "core/window_port.h"
#include "platform/executable.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace korvath {
class Baza_MC;
class Generation;
} // namespace korvath

class TForm1 : public QMainWindow, public korvath::core::WindowPort {
    Q_OBJECT

public:
    // folder: where the inputs lie and the save dialog opens; the executable's own folder.
    explicit TForm1(korvath::Baza_MC& table,
                    std::filesystem::path folder = korvath::platform::executable_folder());
    ~TForm1() override;

    QLabel* const Label1;
    QComboBox* const ComboBox1;
    QPushButton* const Button1;
    QLabel* const Label2;
    korvath::app::LogView* const Memo1;
    QCheckBox* const CheckBox1;
    QPushButton* const Button2;
    QProgressBar* const ProgressBar1;
    // Made when the window is first shown (or first used).
    QFileDialog* SaveDialog1 = nullptr;
    QTimer* const AutoRun;

    // The lines of Memo1.
    korvath::app::RunLog Dziennik;

    void FormCreate();
    void AutoRunTimer();
    void Button1Click();
    void Button2Click();
    void Wczytaj_baze();
    int Szukaj_rekordu(std::u16string_view mc) const;
    // The window's named operations on the area files, kept where the program's rules place them;
    // the scan itself calls the core's own.
    void Generuj_Numery(std::u16string_view poczatek_numeru);
    void Otworz_plik_kierunku(std::u16string_view kierunek);
    void Zamknij_plik_kierunku();

    // Runs one event handler: a close that arrives meanwhile waits for it, an error that leaves
    // it goes to the error display, and the log view is brought up to date before the window
    // waits for the user again.
    void run_handler(const std::function<void()>& handler);

    // The error display over this window, once the log view is up to date.
    void show_error(const std::exception_ptr& error);

    int progress_position() const noexcept { return progress_position_; }

    // The bar is told of a new position at most this often, so that a screen reader that
    // announces its changes, and the user who listens, keep pace (the end of a range is shown
    // at once). Ten a second kept Orca's queue full in long runs.
    static constexpr int kProgressIntervalMs = 500;
    // The fill moves in hundredths of the range: a step is visible, and it is the percentage
    // that screen readers speak.
    static constexpr int kProgressSteps = 100;

    // The window's side of the core.
    void append_log(std::u16string_view line) override;
    void set_progress_position(int position) override;
    int progress_maximum() const override;
    void process_events() override;
    void show_notice(std::u16string_view text) override;
    void set_commands_enabled(bool enabled) override;
    std::u16string_view operator_text() const override;
    bool only_matched() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void apply_progress_maximum(int maximum) override;
    void build_controls();
    void make_save_dialog();
    // Tells the bar of the position when its fill moves a step and the last change is old
    // enough; otherwise the pacer tells it later. `now` tells it at once.
    void show_progress(bool now = false);

    korvath::Baza_MC& table_;
    std::filesystem::path folder_;
    // The area file and the counters live as long as the window.
    std::unique_ptr<korvath::Generation> generation_;
    int progress_maximum_ = 100;
    int progress_position_ = 0;
    int shown_progress_ = 0; // the bar's fill in steps, as last shown
    QElapsedTimer since_progress_shown_;
    QTimer* const progress_pacer_; // shows a position held back for the interval
    // The command that had the focus when the commands were disabled, and where the focus went.
    QPointer<QWidget> focus_to_return_;
    QPointer<QWidget> focus_fell_to_;
    int running_handlers_ = 0;
    QElapsedTimer since_events_; // since the event queue was last looked at
    bool close_requested_ = false;
    // The operator text as last read, kept so that its room is reused from read to read.
    mutable std::u16string operator_text_;
    bool placed_ = false;
    bool drawn_ = false;
};

// The one main window: set while a TForm1 exists.
extern TForm1* Form1;
