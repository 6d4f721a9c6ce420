// The main window: its controls and their handlers, the start-up sequence that loads the locality
// table, and the save-report command. What a run reports to the window, and how often the screen
// catches up with it, is the window's RunWindow (run_window.h).
#pragma once

#include "app/log/log_view.h"
#include "app/run_log.h"
#include "app/run_window.h"
#include "platform/executable.h"

#include <QMainWindow>
#include <filesystem>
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

class TForm1 : public QMainWindow {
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

    // The window's side of a run: the core's WindowPort, the handlers' runs, the pacing.
    korvath::app::RunWindow& run_window() noexcept { return run_window_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The controls a run reports to and reads; called in the constructor's list, once they exist.
    korvath::app::RunControls run_controls();
    void build_controls();
    void make_save_dialog();

    korvath::Baza_MC& table_;
    std::filesystem::path folder_;
    korvath::app::RunWindow run_window_;
    // The area file and the counters live as long as the window.
    std::unique_ptr<korvath::Generation> generation_;
    bool placed_ = false;
    bool drawn_ = false;
};

// The one main window: set while a TForm1 exists.
extern TForm1* Form1;
