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
#include <QCoreApplication>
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
#include <algorithm>

TForm1* Form1 = nullptr;

namespace {

QString qt_text(std::u16string_view text) {
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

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
      table_(table), folder_(std::move(folder)),
      generation_(std::make_unique<korvath::Generation>(table_, *this, folder_)),
      progress_pacer_(new QTimer(this)) {
    Form1 = this;
    build_controls();
    korvath::app::startup_mark("controls");

    progress_pacer_->setSingleShot(true);
    progress_pacer_->setTimerType(Qt::PreciseTimer);
    connect(progress_pacer_, &QTimer::timeout, this, [this] { show_progress(true); });

    // The interval counts from the window's creation, not from the moment it is shown.
    AutoRun->setObjectName(QStringLiteral("AutoRun"));
    AutoRun->setInterval(1000);
    // Qt's default (coarse) timer may tick up to 5 % early or late, at a moment that depends on
    // where the start falls against the clock's half seconds; the start-up's second is exact.
    AutoRun->setTimerType(Qt::PreciseTimer);
    connect(AutoRun, &QTimer::timeout, this, [this] { run_handler([this] { AutoRunTimer(); }); });
    AutoRun->start();
    korvath::app::startup_mark("timer");

    run_handler([this] { FormCreate(); });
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
            [this] { run_handler([this] { Button1Click(); }); });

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
            [this] { run_handler([this] { Button2Click(); }); });

    place(ProgressBar1, "ProgressBar1", {16, 385, 721, 17});
    ProgressBar1->setRange(0, progress_maximum_);
    ProgressBar1->setValue(progress_position_);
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
    process_events();
    korvath::app::startup_mark("tick drawn");
    Wczytaj_baze();
    korvath::app::startup_mark("loaded");
    Dziennik.append(QStringLiteral("Program uruchomiony poprawnie - można generować bazy!"));
    set_commands_enabled(true);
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
    show_notice(u"Zapisano raport do pliku!");
}

void TForm1::Wczytaj_baze() {
    korvath::Wczytaj_baze(table_, folder_, *this);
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

void TForm1::run_handler(const std::function<void()>& handler) {
    // Errors are caught here rather than left to cross the toolkit's own frames on their way
    // to the application object, which is not safe.
    std::exception_ptr error;
    ++running_handlers_;
    try {
        handler();
    } catch (...) {
        error = std::current_exception();
    }
    --running_handlers_;
    Dziennik.catch_up();
    if (error) {
        show_error(error);
    }
    if (running_handlers_ == 0 && close_requested_) {
        close_requested_ = false;
        close();
    }
}

void TForm1::show_error(const std::exception_ptr& error) {
    Dziennik.catch_up();
    korvath::app::error_display(error, this);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (running_handlers_ > 0) {
        // The running handler finishes first; the window stays up and working meanwhile.
        close_requested_ = true;
        event->ignore();
        return;
    }
    AutoRun->stop();
    event->accept();
}

void TForm1::append_log(std::u16string_view line) {
    Dziennik.append(qt_text(line));
}

void TForm1::set_progress_position(int position) {
    progress_position_ = position;
    show_progress();
}

void TForm1::apply_progress_maximum(int maximum) {
    progress_maximum_ = maximum;
    // A range of 0..0 would make the bar a busy indicator; an empty bar is what it means.
    const int range = std::max(maximum, 1);
    // Within the new range first: a value beyond it would be dropped by the bar unannounced.
    if (ProgressBar1->value() > range) {
        ProgressBar1->setValue(std::min(progress_position_, range));
    }
    ProgressBar1->setRange(0, range);
    shown_progress_ = -1;
    show_progress(true);
}

int TForm1::progress_maximum() const {
    return progress_maximum_;
}

void TForm1::show_progress(bool now) {
    const int position = std::clamp(progress_position_, 0, progress_maximum_);
    const int step = progress_maximum_ > 0 ? static_cast<int>(static_cast<long long>(position) *
                                                              kProgressSteps / progress_maximum_)
                                           : 0;
    if (step == shown_progress_) {
        return;
    }
    // An emptied bar and a full one are shown at once: a run's start and its end.
    const bool end = position == 0 || position == progress_maximum_;
    // A position held back is shown by the pacer, which reads the latest one when it fires.
    if (!now && !end && progress_pacer_->isActive()) {
        return;
    }
    const bool due = now || end || !since_progress_shown_.isValid() ||
                     since_progress_shown_.elapsed() >= kProgressIntervalMs;
    if (!due) {
        if (!progress_pacer_->isActive()) {
            progress_pacer_->start(static_cast<int>(
                std::max<qint64>(0, kProgressIntervalMs - since_progress_shown_.elapsed())));
        }
        return;
    }
    progress_pacer_->stop();
    shown_progress_ = step;
    if (ProgressBar1->value() != position) {
        ProgressBar1->setValue(position);
        since_progress_shown_.start();
    }
}

void TForm1::process_events() {
    // Looking at the queue costs a few microseconds even when it is empty, and a run asks after
    // each of hundreds of thousands of plan lines; within a millisecond of the last look nothing
    // a user did can be waiting long, so the next line's call serves it.
    if (since_events_.isValid() && since_events_.nsecsElapsed() < 1'000'000) {
        return;
    }
    Dziennik.catch_up_if_due();
    QCoreApplication::processEvents();
    since_events_.start();
}

void TForm1::show_notice(std::u16string_view text) {
    Dziennik.catch_up();
    if (close_requested_) {
        // The program is closing: the box would close again at once.
        return;
    }
    korvath::app::box_presenter().notice(this, qt_text(text));
}

void TForm1::set_commands_enabled(bool enabled) {
    if (!enabled) {
        // Disabling the focused command moves the focus on along the chain; the user's place is
        // kept to be given back.
        QWidget* focused = focusWidget();
        const bool command = focused == Button1 || focused == Button2;
        focus_to_return_ = command && focused->isEnabled() ? focused : nullptr;
    }
    Button1->setEnabled(enabled);
    Button2->setEnabled(enabled);
    if (!enabled) {
        focus_fell_to_ = focusWidget();
    } else if (focus_to_return_ != nullptr) {
        // Only while the focus is still where it fell: a place the user chose meanwhile stays.
        if (focusWidget() == focus_fell_to_) {
            focus_to_return_->setFocus(Qt::OtherFocusReason);
        }
        focus_to_return_ = nullptr;
    }
}

std::u16string_view TForm1::operator_text() const {
    const QString text = ComboBox1->currentText();
    operator_text_.assign(reinterpret_cast<const char16_t*>(text.constData()),
                          static_cast<std::size_t>(text.size()));
    return operator_text_;
}

bool TForm1::only_matched() const {
    return CheckBox1->isChecked();
}
