#include "app/AOknoGl.h"

#include "app/application.h"
#include "app/box_presenter.h"
#include "app/report_file.h"
#include "app/style.h"
#include "generation/generation.h"
#include "locality/baza_mc.h"
#include "platform/cp1250.h"
#include "platform/errors.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDate>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

TForm1* Form1 = nullptr;

namespace {

QString qt_text(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

std::u16string core_text(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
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

constexpr int szerokosc_okna = 753;
constexpr int wysokosc_okna = 410;

} // namespace

TForm1::TForm1(korvath::Baza_MC& baza, std::filesystem::path folder)
    : Label1(new QLabel), ComboBox1(new QComboBox), Button1(new QPushButton), Label2(new QLabel),
      Memo1(new QPlainTextEdit), CheckBox1(new QCheckBox), Button2(new QPushButton),
      ProgressBar1(new QProgressBar), SaveDialog1(nullptr), AutoRun(new QTimer(this)),
      Dziennik(*Memo1), baza_(baza), folder_(std::move(folder)),
      generowanie_(std::make_unique<korvath::Generation>(baza_, *this, folder_)) {
    Form1 = this;
    zbuduj_kontrolki();
    wysrodkuj();

    // The interval counts from the window's creation, not from the moment it is shown.
    AutoRun->setObjectName(QStringLiteral("AutoRun"));
    AutoRun->setInterval(1000);
    connect(AutoRun, &QTimer::timeout, this,
            [this] { uruchom_obsluge([this] { AutoRunTimer(); }); });
    AutoRun->start();

    uruchom_obsluge([this] { FormCreate(); });
}

TForm1::~TForm1() {
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

void TForm1::zbuduj_kontrolki() {
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(korvath::app::window_font());
    setWindowIcon(korvath::app::program_icon());

    auto* obszar = new QWidget(this);
    obszar->setObjectName(QStringLiteral("ObszarKlienta"));
    setCentralWidget(obszar);
    setFixedSize(szerokosc_okna, wysokosc_okna);

    const auto umiesc = [obszar](QWidget* w, const char* nazwa, QRect miejsce) {
        w->setObjectName(QString::fromLatin1(nazwa));
        w->setParent(obszar);
        w->setGeometry(miejsce);
    };

    umiesc(Label1, "Label1", {16, 5, 109, 13});
    Label1->setText(QStringLiteral("Wybierz operatora:"));
    Label1->adjustSize();
    // Screen readers name a control after its buddy label; the captions carry no shortcut mark.
    Label1->setBuddy(ComboBox1);

    umiesc(ComboBox1, "ComboBox1", {16, 20, 242, 21});
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems({QStringLiteral("Orange Polska S.A."),
                         QStringLiteral("Telefonia Dialog Sp. z o.o."),
                         QStringLiteral("Netia S.A.")});
    ComboBox1->completer()->setCompletionMode(QCompleter::InlineCompletion);
    ComboBox1->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QStringLiteral("Orange Polska S.A."));

    umiesc(Button1, "Button1", {344, 20, 393, 21});
    Button1->setText(QStringLiteral("Generuj plik bazy danych numerów telefonicznych"));
    Button1->setEnabled(false);
    connect(Button1, &QPushButton::clicked, this,
            [this] { uruchom_obsluge([this] { Button1Click(); }); });

    umiesc(Label2, "Label2", {16, 49, 206, 13});
    Label2->setText(QStringLiteral("Logi procesu generowania numerów:"));
    Label2->adjustSize();
    Label2->setBuddy(Memo1);

    umiesc(Memo1, "Memo1", {16, 64, 721, 281});
    Memo1->setReadOnly(true);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setUndoRedoEnabled(false);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFocusPolicy(Qt::StrongFocus);

    umiesc(CheckBox1, "CheckBox1", {16, 351, 465, 17});
    CheckBox1->setText(
        QStringLiteral("Zapisuj tylko te rekordy, dla których poprawnie dopasowano kody pocztowe"));
    CheckBox1->setChecked(true);

    umiesc(Button2, "Button2", {576, 351, 161, 21});
    Button2->setText(QStringLiteral("Zapisz podsumowanie"));
    Button2->setEnabled(false);
    connect(Button2, &QPushButton::clicked, this,
            [this] { uruchom_obsluge([this] { Button2Click(); }); });

    umiesc(ProgressBar1, "ProgressBar1", {16, 385, 721, 17});
    ProgressBar1->setRange(0, maksimum_postepu_);
    ProgressBar1->setValue(pozycja_postepu_);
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

    SaveDialog1 = new QFileDialog(this, QStringLiteral("Zapisz raport generowania do pliku"));
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    // Qt's Polish catalogue says "Zachowaj"; the desktop's own save dialogs say "Zapisz".
    SaveDialog1->setLabelText(QFileDialog::Accept, QStringLiteral("&Zapisz"));
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setNameFilter(QStringLiteral("Pliki tekstowe (*.txt)"));
    SaveDialog1->setDefaultSuffix(QStringLiteral("txt"));
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    SaveDialog1->setSizeGripEnabled(true);
}

void TForm1::wysrodkuj() {
    const QScreen* ekran = QGuiApplication::primaryScreen();
    if (ekran == nullptr) {
        return;
    }
    const QRect pulpit = ekran->geometry();
    move(pulpit.left() + std::max(0, (pulpit.width() - width()) / 2),
         pulpit.top() + std::max(0, (pulpit.height() - height()) / 2));
}

void TForm1::FormCreate() {
    setWindowTitle(QStringLiteral("Korvath - by Quillmark Lunnvik - 2.0.2"));
    Dziennik.clear();
    Dziennik.append(QStringLiteral("Uruhomiono program: ") + windowTitle());
    Dziennik.append(QStringLiteral("Wczytuję bazę pomocniczą. Może to potrwać kilka minut..."));
}

void TForm1::AutoRunTimer() {
    AutoRun->stop();
    // The window is drawn, with its first lines, before the load holds the thread.
    Dziennik.catch_up();
    process_events();
    Wczytaj_baze();
    Dziennik.append(QStringLiteral("Program uruchomiony poprawnie - można generować bazy!"));
    Button1->setEnabled(true);
    Button2->setEnabled(true);
}

void TForm1::Button1Click() {
    generowanie_->scan_plan();
}

void TForm1::Button2Click() {
    SaveDialog1->setDirectory(QString::fromStdString(folder_.string()));
    // The date text comes in the user's short format; characters that no file name may hold
    // (the "/" of "12/15/26") become "-", so that the proposed name can be saved as it stands.
    const QString data = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    SaveDialog1->selectFile(korvath::app::proposed_report_name(data));
    const QString sciezka = korvath::app::box_presenter().save_path(*SaveDialog1);
    if (sciezka.isEmpty()) {
        return;
    }
    Dziennik.catch_up();
    korvath::app::write_file_replacing(sciezka, korvath::platform::cp1250_encode(Dziennik.text()));
    show_notice(u"Zapisano raport do pliku!");
}

void TForm1::Wczytaj_baze() {
    korvath::Wczytaj_baze(baza_, folder_, *this);
}

int TForm1::Szukaj_rekordu(std::u16string_view mc) const {
    return baza_.Szukaj_rekordu(mc);
}

void TForm1::Generuj_Numery(std::u16string_view poczatek_numeru) {
    generowanie_->Generuj_Numery(poczatek_numeru);
}

void TForm1::Otworz_plik_kierunku(std::u16string_view kierunek) {
    generowanie_->Otworz_plik_kierunku(kierunek);
}

void TForm1::Zamknij_plik_kierunku() {
    generowanie_->Zamknij_plik_kierunku();
}

void TForm1::uruchom_obsluge(const std::function<void()>& obsluga) {
    // Errors are caught here rather than left to cross the toolkit's own frames on their way
    // to the application object, which is not safe.
    std::exception_ptr blad;
    ++trwajace_obslugi_;
    try {
        obsluga();
    } catch (...) {
        blad = std::current_exception();
    }
    --trwajace_obslugi_;
    Dziennik.catch_up();
    if (blad) {
        korvath::app::error_display(blad);
    }
    if (trwajace_obslugi_ == 0 && zamkniecie_zadane_) {
        zamkniecie_zadane_ = false;
        close();
    }
}

void TForm1::pokaz_blad(const std::exception_ptr& blad) {
    Dziennik.catch_up();
    korvath::app::box_presenter().error(this, korvath::app::error_message(blad));
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (trwajace_obslugi_ > 0) {
        // The running handler finishes first; the window stays up and working meanwhile.
        zamkniecie_zadane_ = true;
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
    pozycja_postepu_ = position;
    pokaz_postep();
}

void TForm1::apply_progress_maximum(int maximum) {
    maksimum_postepu_ = maximum;
    // A range of 0..0 would make the bar a busy indicator; an empty bar is what it means.
    ProgressBar1->setRange(0, std::max(maximum, 1));
    widoczny_postep_ = -1;
    pokaz_postep();
}

int TForm1::progress_maximum() const {
    return maksimum_postepu_;
}

void TForm1::pokaz_postep() {
    // The bar is redrawn only when its fill changes visibly: a thousandth is below a pixel.
    const int pozycja = std::clamp(pozycja_postepu_, 0, maksimum_postepu_);
    const int widoczny =
        maksimum_postepu_ > 0
            ? static_cast<int>(static_cast<long long>(pozycja) * 1000 / maksimum_postepu_)
            : 0;
    if (widoczny != widoczny_postep_) {
        widoczny_postep_ = widoczny;
        ProgressBar1->setValue(pozycja);
    }
}

void TForm1::process_events() {
    // Looking at the queue costs a few microseconds even when it is empty, and a run asks after
    // each of hundreds of thousands of plan lines; within a millisecond of the last look nothing
    // a user did can be waiting long, so the next line's call serves it.
    if (od_zdarzen_.isValid() && od_zdarzen_.nsecsElapsed() < 1'000'000) {
        return;
    }
    Dziennik.catch_up_if_due();
    QCoreApplication::processEvents();
    od_zdarzen_.start();
}

void TForm1::show_notice(std::u16string_view text) {
    Dziennik.catch_up();
    if (zamkniecie_zadane_) {
        // The program is closing: the box would close again at once.
        return;
    }
    korvath::app::box_presenter().notice(this, qt_text(text));
}

void TForm1::set_commands_enabled(bool enabled) {
    Button1->setEnabled(enabled);
    Button2->setEnabled(enabled);
}

std::u16string TForm1::operator_text() const {
    return core_text(ComboBox1->currentText());
}

bool TForm1::only_matched() const {
    return CheckBox1->isChecked();
}
