#include "app/AOknoGl.h"

#include "app/box_presenter.h"
#include "app/placement.h"
#include "app/progress_bar.h"
#include "app/report_file.h"
#include "app/startup_marks.h"
#include "app/style.h"
#include "app/version.h"
#include "generation/generation.h"
#include "locality/baza_mc.h"
#include "platform/errors.h"
#include "platform/path_text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

TForm1* Form1 = nullptr;

namespace {

// Enter and the keypad's Enter press the focused button, as Space does.
class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            auto* button = qobject_cast<QAbstractButton*>(watched);
            if (enter && button != nullptr && !key->isAutoRepeat() &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

constexpr int kWindowWidth = 753;
constexpr int kWindowHeight = 410;

} // namespace

TForm1::TForm1(korvath::Baza_MC& table, std::filesystem::path folder)
    : Label1(new QLabel), ComboBox1(new QComboBox), Button1(new QPushButton), Label2(new QLabel),
      Memo1(new korvath::app::LogView), CheckBox1(new QCheckBox), Button2(new QPushButton),
      ProgressBar1(new korvath::app::ProgressBar), AutoRun(new QTimer(this)), Dziennik(*Memo1),
      table_(table), folder_(std::move(folder)), run_window_(run_controls()),
      generation_(std::make_unique<korvath::Generation>(table_, run_window_, folder_)) {
    Form1 = this;
    build_controls();
    korvath::app::startup_mark("controls");

    // The interval counts from the window's creation, not from the moment it is shown.
    AutoRun->setObjectName(QStringLiteral("AutoRun"));
    AutoRun->setInterval(1000);
    // Qt's default (coarse) timer may tick up to 5 % early or late, at a moment that depends on
    // where the start falls against the clock's half seconds; the start-up's second is exact.
    AutoRun->setTimerType(Qt::PreciseTimer);
    connect(AutoRun, &QTimer::timeout, this,
            [this] { run_window_.run_handler([this] { AutoRunTimer(); }); });
    AutoRun->start();
    korvath::app::startup_mark("timer");

    run_window_.run_handler([this] { FormCreate(); });
}

TForm1::~TForm1() {
    // Qt's file dialog writes its history, last folder and view to the user's settings when it is
    // destroyed (QtProject.conf; HKEY_CURRENT_USER\Software\QtProject on Windows), and has no
    // switch against it. Nothing of the window may outlive the program, so the dialog leaves the
    // window undestroyed here and is freed with the process.
    if (SaveDialog1 != nullptr) {
        SaveDialog1->setParent(nullptr);
    }
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

korvath::app::RunControls TForm1::run_controls() {
    return {.window = *this,
            .log = Dziennik,
            .log_view = *Memo1,
            .progress = *ProgressBar1,
            .generate = *Button1,
            .save = *Button2,
            .operators = *ComboBox1,
            .only_matched = *CheckBox1};
}

void TForm1::build_controls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(korvath::app::window_font());
    setWindowIcon(korvath::app::program_icon());

    auto* client_area = new QWidget(this);
    client_area->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client_area);
    setFixedSize(kWindowWidth, kWindowHeight);

    const auto place = [client_area](QWidget* w, const char* name, QRect geometry) {
        w->setObjectName(QString::fromLatin1(name));
        w->setParent(client_area);
        w->setGeometry(geometry);
    };
    // A label is as wide as its text, as high as laid out, its text at the top.
    const auto fit_width = [](QLabel* label) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->resize(label->sizeHint().width(), label->height());
    };

    place(Label1, "Label1", {16, 5, 109, 13});
    Label1->setText(QStringLiteral("Wybierz operatora:"));
    fit_width(Label1);
    // Screen readers name a control after its buddy label; the captions carry no shortcut mark.
    Label1->setBuddy(ComboBox1);

    place(ComboBox1, "ComboBox1", {16, 20, 242, 21});
    ComboBox1->setEditable(true);
    // The box's edit field is what takes the focus; Windows' screen readers name the focused
    // element, so it carries the box's name too (the label names the box, not the field).
    ComboBox1->lineEdit()->setAccessibleName(Label1->text());
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems({QStringLiteral("Orange Polska S.A."),
                         QStringLiteral("Telefonia Dialog Sp. z o.o."),
                         QStringLiteral("Netia S.A.")});
    ComboBox1->completer()->setCompletionMode(QCompleter::InlineCompletion);
    ComboBox1->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QStringLiteral("Orange Polska S.A."));

    place(Button1, "Button1", {344, 20, 393, 21});
    Button1->setText(QStringLiteral("Generuj plik bazy danych numerów telefonicznych"));
    Button1->setEnabled(false);
    connect(Button1, &QPushButton::clicked, this,
            [this] { run_window_.run_handler([this] { Button1Click(); }); });

    place(Label2, "Label2", {16, 49, 206, 13});
    Label2->setText(QStringLiteral("Logi procesu generowania numerów:"));
    fit_width(Label2);
    Label2->setBuddy(Memo1);

    place(Memo1, "Memo1", {16, 64, 721, 281});
    // Read-only, wrapped at its width, the vertical scroll bar always shown (LogView's own).

    place(CheckBox1, "CheckBox1", {16, 351, 465, 17});
    CheckBox1->setText(
        QStringLiteral("Zapisuj tylko te rekordy, dla których poprawnie dopasowano kody pocztowe"));
    CheckBox1->setChecked(true);

    place(Button2, "Button2", {576, 351, 161, 21});
    Button2->setText(QStringLiteral("Zapisz podsumowanie"));
    Button2->setEnabled(false);
    connect(Button2, &QPushButton::clicked, this,
            [this] { run_window_.run_handler([this] { Button2Click(); }); });

    place(ProgressBar1, "ProgressBar1", {16, 385, 721, 17});
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFocusPolicy(Qt::NoFocus);
    ProgressBar1->setAccessibleName(QStringLiteral("Postęp"));

    auto* enter = new EnterPressesButton(this);
    Button1->installEventFilter(enter);
    Button2->installEventFilter(enter);

    setTabOrder(Button1, Memo1);
    // ProgressBar1 takes no focus, so the order goes on from Memo1 to Button2.
    setTabOrder(Memo1, Button2);
    setTabOrder(Button2, ComboBox1);
    setTabOrder(ComboBox1, CheckBox1);
}

void TForm1::make_save_dialog() {
    SaveDialog1 = new QFileDialog(this, QStringLiteral("Zapisz raport generowania do pliku"));
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    // Qt's Polish catalogue says "Zachowaj"; the desktop's own save dialogs say "Zapisz".
    SaveDialog1->setLabelText(QFileDialog::Accept, QStringLiteral("&Zapisz"));
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    // One file type, shown by its name alone.
    SaveDialog1->setOption(QFileDialog::HideNameFilterDetails);
    SaveDialog1->setNameFilter(QStringLiteral("Pliki tekstowe (*.txt)"));
    SaveDialog1->setDefaultSuffix(QStringLiteral("txt"));
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    SaveDialog1->setSizeGripEnabled(true);
    // What another Qt program left in the user's settings does not change this dialog: the view,
    // history and side bar are those Qt gives on a clean machine (the computer, the home folder).
    SaveDialog1->setViewMode(QFileDialog::Detail);
    SaveDialog1->setHistory({});
    SaveDialog1->setSidebarUrls(
        {QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(QDir::homePath())});
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Made as the window is first shown, not with the other controls: making Qt's dialog takes
    // a fifth of a second (it loads its icons), which the start-up timer's second, already
    // running, takes in.
    korvath::app::startup_mark("shown");
    if (SaveDialog1 == nullptr) {
        make_save_dialog();
        korvath::app::startup_mark("dialog");
    }
    // The window opens centred; where the user moves it afterwards is theirs.
    if (!placed_) {
        placed_ = true;
        korvath::app::centre_on_primary_screen(*this);
    }
}

void TForm1::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    if (!drawn_) {
        drawn_ = true;
        korvath::app::startup_mark("drawn");
    }
}

void TForm1::FormCreate() {
    setWindowTitle(QStringLiteral(KORVATH_CAPTION));
    Dziennik.clear();
    Dziennik.append(QStringLiteral("Uruhomiono program: ") + windowTitle());
    Dziennik.append(QStringLiteral("Wczytuję bazę pomocniczą. Może to potrwać kilka minut..."));
}

void TForm1::AutoRunTimer() {
    AutoRun->stop();
    korvath::app::startup_mark("tick");
    // The window is drawn, with its first lines, before the load holds the thread.
    Dziennik.catch_up();
    run_window_.process_events();
    korvath::app::startup_mark("tick drawn");
    Wczytaj_baze();
    korvath::app::startup_mark("loaded");
    Dziennik.append(QStringLiteral("Program uruchomiony poprawnie - można generować bazy!"));
    run_window_.set_commands_enabled(true);
    korvath::app::startup_mark("ready");
    if (korvath::app::startup_marks_wanted()) {
        // Once the ready line is drawn and the queue is empty, a measured start ends.
        QTimer::singleShot(0, this, [this] {
            korvath::app::startup_mark("idle");
            close();
        });
    }
}

void TForm1::Button1Click() {
    generation_->scan_plan();
}

void TForm1::Button2Click() {
    if (SaveDialog1 == nullptr) {
        make_save_dialog();
    }
    SaveDialog1->setDirectory(
        QString::fromStdU16String(korvath::platform::text_from_path(folder_)));
    // The date text comes in the user's short format; characters that no file name may hold
    // (the "/" of "12/15/26") become "-", so that the proposed name can be saved as it stands.
    const QString date_text =
        QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    SaveDialog1->selectFile(korvath::app::proposed_report_name(date_text));
    const QString path = korvath::app::box_presenter().save_path(*SaveDialog1);
    if (path.isEmpty()) {
        return;
    }
    Dziennik.catch_up();
    korvath::app::write_file_replacing(path, korvath::app::report_bytes(Dziennik.text()));
    run_window_.show_notice(u"Zapisano raport do pliku!");
}

void TForm1::Wczytaj_baze() {
    korvath::Wczytaj_baze(table_, folder_, run_window_);
}

int TForm1::Szukaj_rekordu(std::u16string_view mc) const {
    return table_.Szukaj_rekordu(mc);
}

void TForm1::Generuj_Numery(std::u16string_view poczatek_numeru) {
    generation_->Generuj_Numery(poczatek_numeru);
}

void TForm1::Otworz_plik_kierunku(std::u16string_view kierunek) {
    generation_->Otworz_plik_kierunku(kierunek);
}

void TForm1::Zamknij_plik_kierunku() {
    generation_->Zamknij_plik_kierunku();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!run_window_.may_close()) {
        event->ignore();
        return;
    }
    AutoRun->stop();
    event->accept();
}
