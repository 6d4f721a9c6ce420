// The main window through the real TForm1: first sight, keyboard and screen readers, Qt's texts
// in Polish, the start-up load and its failures, closing, the error display, the run's log in
// Memo1 and the progress bar.
#include "support/window_tests.h"

#include "platform/errors.h"
#include "support/plan_text.h"
#include "text/text_ops.h"

#include <QAccessible>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStyleOptionButton>
#include <QTimer>

namespace {

// Throws from its own event handling, as a faulty handler would.
class Thrower : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            throw korvath::text::ConversionError(u"x");
        }
        return QObject::event(e);
    }
};

// The brightest colour drawn in a rectangle of a widget (all of it when empty): the text's own
// colour where light text lies on a darker face.
QColor brightest(QWidget* w, QRect part = {}) {
    const QImage image = w->grab(part.isEmpty() ? w->rect() : part).toImage();
    QColor result(Qt::black);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() > result.red() + result.green() + result.blue()) {
                result = c;
            }
        }
    }
    return result;
}

QColor pixel(QWidget* w, QPoint at) {
    return w->grab().toImage().pixelColor(at);
}

bool draws(QWidget* w, const QColor& colour) {
    const QImage image = w->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour) {
                return true;
            }
        }
    }
    return false;
}

// How far a window's frame is from the primary screen's middle, in pixels on each axis.
QPoint off_centre(const QWidget& w) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return w.frameGeometry().center() - screen.center();
}

// Value changes of the progress bar announced to assistive tools.
int announced_values = 0;
void count_progress_values(QAccessibleEvent* event) {
    if (event->type() == QAccessible::ValueChanged &&
        qobject_cast<QProgressBar*>(event->object()) != nullptr) {
        ++announced_values;
    }
}

// A QString column and one row per text, each row named by its text.
void text_rows(const char* column, std::initializer_list<const char*> texts) {
    QTest::addColumn<QString>(column);
    for (const char* text : texts) {
        QTest::newRow(text) << QString::fromUtf8(text);
    }
}

} // namespace

class TestWindow : public QObject {
    Q_OBJECT

private slots:
    void first_sight() {
        RecordingPresenter boxes;
        Started s;
        s.start_with_table(3);
        TForm1& form = *s.window;

        QCOMPARE(form.windowTitle(), kCaption);
        QCOMPARE(form.Dziennik.lines(), kStartLines);
        QCOMPARE(form.Memo1->text().plain_text(), kStartLines.join('\n'));
        QVERIFY(!form.Button1->isEnabled());
        QVERIFY(!form.Button2->isEnabled());
        QVERIFY(form.CheckBox1->isChecked());
        QVERIFY(form.run_window().only_matched());
        QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("Orange Polska S.A."));
        QCOMPARE(form.ComboBox1->currentIndex(), -1);
        QCOMPARE(form.ComboBox1->count(), 3);
        QCOMPARE(form.ComboBox1->itemText(1), QStringLiteral("Telefonia Dialog Sp. z o.o."));
        QVERIFY(form.run_window().operator_text() == u"Orange Polska S.A.");
        QCOMPARE(form.ProgressBar1->minimum(), 0);
        QCOMPARE(form.ProgressBar1->maximum(), 100);
        QCOMPARE(form.ProgressBar1->value(), 0);
        QCOMPARE(form.run_window().progress_maximum(), 100);
        QVERIFY(form.AutoRun->isActive());
        QCOMPARE(form.AutoRun->interval(), 1000);
        QCOMPARE(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(boxes.boxes.empty());
    }

    void window_layout() {
        Started s;
        s.start();
        TForm1& form = *s.window;

        QCOMPARE(form.centralWidget()->size(), QSize(753, 410));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        const Qt::WindowFlags flags = form.windowFlags();
        for (const Qt::WindowType hint :
             {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
              Qt::WindowCloseButtonHint}) {
            QVERIFY2(flags.testFlag(hint), qPrintable(QString::number(hint, 16)));
        }
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QList<QSize> sizes = form.windowIcon().availableSizes();
        std::sort(sizes.begin(), sizes.end(),
                  [](QSize a, QSize b) { return a.width() < b.width(); });
        QCOMPARE(sizes, (QList<QSize>{{24, 24}, {32, 32}, {48, 48}, {128, 128}, {256, 256}}));

        QCOMPARE(form.findChild<QFileDialog*>(QStringLiteral("SaveDialog1")), form.SaveDialog1);
        QCOMPARE(form.findChild<QTimer*>(QStringLiteral("AutoRun")), form.AutoRun);
    }

    // Every text the user sees, written out here rather than taken from the constants that make
    // them: a new version changes this test on purpose.
    void visible_texts() {
        Started s;
        s.start();
        TForm1& form = *s.window;
        QStringList items;
        for (int i = 0; i < form.ComboBox1->count(); ++i) {
            items << form.ComboBox1->itemText(i);
        }
        const auto* types =
            form.SaveDialog1->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        VERIFY_FOUND(types, QStringLiteral("the save dialog's file-type list fileTypeCombo"));
        QStringList shown_types;
        for (int i = 0; i < types->count(); ++i) {
            shown_types << types->itemText(i);
        }
        const std::pair<QString, QString> texts[] = {
            {form.windowTitle(), QStringLiteral("Korvath - by Quillmark Lunnvik - 2.0.2")},
            {form.Dziennik.lines().value(0),
             QStringLiteral("Uruhomiono program: Korvath - by Quillmark Lunnvik - 2.0.2")},
            {form.Dziennik.lines().value(1),
             QStringLiteral("Wczytuję bazę pomocniczą. Może to potrwać kilka minut...")},
            {form.Label1->text(), QStringLiteral("Wybierz operatora:")},
            {form.Label2->text(), QStringLiteral("Logi procesu generowania numerów:")},
            {form.Button1->text(),
             QStringLiteral("Generuj plik bazy danych numerów telefonicznych")},
            {form.Button2->text(), QStringLiteral("Zapisz podsumowanie")},
            {form.CheckBox1->text(), QStringLiteral("Zapisuj tylko te rekordy, dla których "
                                                    "poprawnie dopasowano kody pocztowe")},
            {items.join(QLatin1Char('|')),
             QStringLiteral("Orange Polska S.A.|Telefonia Dialog Sp. z o.o.|Netia S.A.")},
            {form.ComboBox1->currentText(), QStringLiteral("Orange Polska S.A.")},
            {form.SaveDialog1->windowTitle(), QStringLiteral("Zapisz raport generowania do pliku")},
            {shown_types.join(QLatin1Char('|')), QStringLiteral("Pliki tekstowe")},
        };
        for (const auto& [shown, written] : texts) {
            QCOMPARE(shown, written);
        }
        QCOMPARE(form.SaveDialog1->nameFilters(),
                 QStringList{QStringLiteral("Pliki tekstowe (*.txt)")});
    }

    // The Carbon colours, sampled from the window as drawn: faces at a spot without text, text
    // as the brightest colour of its control.
    void carbon_colours() {
        RecordingPresenter boxes;
        Started s;
        s.start_with_table(3);
        TForm1& form = *s.window;
        QPushButton* button = form.Button1;
        QCheckBox* check = form.CheckBox1;
        QStyleOptionButton check_option;
        check_option.initFrom(check);
        const QRect check_text =
            check->style()->subElementRect(QStyle::SE_CheckBoxContents, &check_option, check);
        const QColor white(255, 255, 255);
        // The mouse over a control, through the window system's own events; away from it again.
        const auto hot = [&form](QWidget* w, bool on) {
            const QPoint at = on ? w->mapTo(&form, w->rect().center()) : QPoint(4, 4);
            QTest::mouseMove(form.windowHandle(), at);
        };

        QCOMPARE(brightest(button), QColor(128, 128, 128)); // disabled
        QVERIFY(s.wait_ready());
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.Memo1->setFocus();
        // The mouse enters the window before it moves over a control.
        hot(form.centralWidget(), false);
        const std::tuple<const char*, std::function<QColor()>, QColor> roles[] = {
            {"window",
             [&] {
                 return pixel(form.centralWidget(), {4, 4});
             },
             QColor(51, 51, 51)},
            {"field",
             [&] {
                 return pixel(form.Memo1->viewport(), {8, form.Memo1->viewport()->height() - 8});
             },
             QColor(25, 25, 25)},
            {"button face",
             [&] {
                 return pixel(button, {6, button->height() / 2});
             },
             QColor(58, 58, 58)},
            {"button text at rest", [&] { return brightest(button); }, QColor(192, 192, 192)},
            {"button text hot",
             [&] {
                 hot(button, true);
                 const QColor c = brightest(button);
                 hot(button, false);
                 return c;
             },
             white},
            {"button text pressed",
             [&] {
                 button->setDown(true);
                 const QColor c = brightest(button);
                 button->setDown(false);
                 return c;
             },
             white},
            {"button text focused",
             [&] {
                 button->setFocus();
                 const QColor c = brightest(button);
                 form.Memo1->setFocus();
                 return c;
             },
             white},
            {"label", [&] { return brightest(form.Label1); }, white},
            {"check box at rest", [&] { return brightest(check, check_text); },
             QColor(192, 192, 192)},
            {"check box hot",
             [&] {
                 hot(check, true);
                 const QColor c = brightest(check, check_text);
                 hot(check, false);
                 return c;
             },
             white},
            {"log text", [&] { return brightest(form.Memo1->viewport()); }, QColor(234, 234, 234)},
            {"log border focused",
             [&] {
                 return pixel(form.Memo1, {0, form.Memo1->height() / 2});
             },
             QColor(38, 90, 114)},
            {"log border at rest",
             [&] {
                 button->setFocus();
                 const QColor c = pixel(form.Memo1, {0, form.Memo1->height() / 2});
                 form.Memo1->setFocus();
                 return c;
             },
             QColor(30, 30, 30)},
        };
        QStringList wrong;
        for (const auto& [role, sample, colour] : roles) {
            const QColor seen = sample();
            if (seen != colour) {
                wrong << QStringLiteral("%1 %2, expected %3")
                             .arg(QString::fromLatin1(role), seen.name(), colour.name());
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        form.Memo1->caret().select_all();
        QVERIFY(draws(form.Memo1->viewport(), QColor(38, 90, 114)));
    }

    // The frame, title bar included, in the screen's middle; the screen's left and top edge hold
    // a window larger than the screen.
    void opens_centred_by_its_frame() {
        Started s;
        s.start();
        TForm1& form = *s.window;
        QVERIFY(form.frameGeometry().size() != form.size());
        const QPoint off = off_centre(form);
        QVERIFY2(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1,
                 qPrintable(QStringLiteral("%1, %2").arg(off.x()).arg(off.y())));
    }

    // The save dialog, used and gone with its window, leaves nothing in the user's settings.
    void nothing_kept_between_runs() {
        RecordingPresenter boxes;
        {
            Started s;
            s.start();
            QVERIFY(s.wait_ready());
            boxes.answer = s.path("raport.txt");
            s.window->Button2->click();
            QCOMPARE(boxes.dialogs, 1);
        }
        QCOMPARE(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).allKeys(),
                 QStringList{});
        QCOMPARE(QDir(test_config_home())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{});
    }

    // Labels size themselves to their text, which in Tahoma is about the laid-out width: their
    // rows give the place's corner exactly and its width give or take 8 pixels.
    void control_places_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<bool>("sized_by_text");
        const auto row = [](const char* name, QRect place, bool sized_by_text = false) {
            QTest::newRow(name) << QString::fromLatin1(name) << place << sized_by_text;
        };
        row("ComboBox1", {16, 20, 242, 21});
        row("Button1", {344, 20, 393, 21});
        row("Memo1", {16, 64, 721, 281});
        row("CheckBox1", {16, 351, 465, 17});
        row("Button2", {576, 351, 161, 21});
        row("ProgressBar1", {16, 385, 721, 17});
        row("Label1", {16, 5, 109, 13}, true);
        row("Label2", {16, 49, 206, 13}, true);
    }
    void control_places() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(bool, sized_by_text);
        Started s;
        s.start();
        auto* w = s.window->findChild<QWidget*>(name);
        VERIFY_FOUND(w, QStringLiteral("a control named ") + name);
        if (sized_by_text) {
            QCOMPARE(w->pos(), place.topLeft());
            QCOMPARE(w->height(), place.height());
            QVERIFY2(std::abs(w->width() - place.width()) <= 8,
                     qPrintable(QString::number(w->width())));
        } else {
            QCOMPARE(w->geometry(), place);
        }
        const QFontInfo font(w->font());
        QCOMPARE(font.family(), QStringLiteral("Tahoma"));
        QVERIFY(font.bold());
        QCOMPARE(font.pixelSize(), 11);
    }

    void caption_fits_its_control_data() { text_rows("name", {"Button1", "Button2", "CheckBox1"}); }
    void caption_fits_its_control() {
        QFETCH(QString, name);
        Started s;
        s.start();
        auto* b = s.window->findChild<QAbstractButton*>(name);
        VERIFY_FOUND(b, QStringLiteral("a button named ") + name);
        QVERIFY2(b->sizeHint().width() <= b->width(),
                 qPrintable(QString::number(b->sizeHint().width())));
    }

    void tab_order() {
        Started s;
        s.start();
        TForm1& form = *s.window;
        // The progress bar sits between Memo1 and Button2 but takes no focus.
        const QList<QWidget*> wanted{form.Button1, form.Memo1, form.Button2, form.ComboBox1,
                                     form.CheckBox1};
        QList<QWidget*> chain;
        for (QWidget* w = form.Button1; chain.size() < wanted.size(); w = w->nextInFocusChain()) {
            if (wanted.contains(w)) {
                chain << w;
            }
        }
        QCOMPARE(chain, wanted);
        QCOMPARE(form.ProgressBar1->focusPolicy(), Qt::NoFocus);
    }

    void typed_operator_stays_as_typed() {
        Started s;
        s.start();
        TForm1& form = *s.window;
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.ComboBox1->setFocus();
        form.ComboBox1->clearEditText();
        QTest::keyClicks(form.ComboBox1, QStringLiteral("Moja Siec"));
        QTest::keyClick(form.ComboBox1, Qt::Key_Return);
        QVERIFY(form.run_window().operator_text() == u"Moja Siec");
        QCOMPARE(form.ComboBox1->count(), 3);
        // Typing the start of an item completes it.
        form.ComboBox1->clearEditText();
        QTest::keyClicks(form.ComboBox1, QStringLiteral("Net"));
        QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("Netia S.A."));
    }

    void enter_presses_focused_button_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Return") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::NoModifier);
        QTest::newRow("keypad Enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }
    void enter_presses_focused_button() {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        RecordingPresenter boxes;
        Started s;
        s.start();
        QVERIFY(s.wait_ready());
        TForm1& form = *s.window;
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        form.Button2->setFocus();
        QTest::keyClick(form.Button2, key, modifiers);
        QCOMPARE(boxes.dialogs, 1);
        // Generating without T1-PSTN.xml ends in the file-open error.
        const std::size_t before = boxes.boxes.size();
        form.Button1->setFocus();
        QTest::keyClick(form.Button1, key, modifiers);
        QCOMPARE(boxes.boxes.size(), before + 1);
        QVERIFY(boxes.boxes.back().error);
        QVERIFY(boxes.boxes.back().text.contains(QStringLiteral("T1-PSTN.xml")));
    }

    // A label is tied to its control as the control's label relation, which screen readers read
    // as its name.
    // The name and role that a screen reader speaks, on every system: the role decides how it
    // reads the control (an editable list of operators, a read-only text).
    void screen_readers_name_the_controls_data() {
        QTest::addColumn<QString>("label_name");
        QTest::addColumn<QString>("control_name");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<bool>("read_only");
        QTest::newRow("Label1, ComboBox1")
            << QStringLiteral("Label1") << QStringLiteral("ComboBox1") << QAccessible::ComboBox
            << false;
        QTest::newRow("Label2, Memo1") << QStringLiteral("Label2") << QStringLiteral("Memo1")
                                       << QAccessible::EditableText << true;
    }
    void screen_readers_name_the_controls() {
        QFETCH(QString, label_name);
        QFETCH(QString, control_name);
        QFETCH(QAccessible::Role, role);
        QFETCH(bool, read_only);
        Started s;
        s.start();
        auto* label = s.window->findChild<QLabel*>(label_name);
        VERIFY_FOUND(label, QStringLiteral("a label named ") + label_name);
        auto* control = s.window->findChild<QWidget*>(control_name);
        VERIFY_FOUND(control, QStringLiteral("a control named ") + control_name);
        QCOMPARE(label->buddy(), control);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        VERIFY_FOUND(face, QStringLiteral("the accessible interface of ") + control_name);
        QStringList labels;
        for (const auto& [other, relation] : face->relations(QAccessible::Label)) {
            VERIFY_FOUND(other,
                         QStringLiteral("the label relation's other end of ") + control_name);
            labels << other->text(QAccessible::Name);
        }
        QCOMPARE(labels, QStringList{label->text()});
        QCOMPARE(face->role(), role);
        QCOMPARE(face->state().readOnly, read_only);
    }

    void screen_readers_name_the_progress_bar() {
        Started s;
        s.start();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(s.window->ProgressBar1);
        VERIFY_FOUND(face, QStringLiteral("the accessible interface of ProgressBar1"));
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Postęp"));
        QCOMPARE(face->role(), QAccessible::ProgressBar);
    }

    // How far the work is, in whole percent of the range, whatever the range: a raw count
    // ("150") is spoken as a number, or taken for a percentage past 100.
    void screen_readers_hear_the_progress_in_percent_data() {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("percent");
        QTest::newRow("empty") << 240 << 0 << 0;
        QTest::newRow("rounded down") << 400 << 150 << 37;
        QTest::newRow("a third") << 3 << 1 << 33;
        QTest::newRow("full") << 330 << 330 << 100;
        QTest::newRow("a range of 0") << 0 << 0 << 0;
    }
    void screen_readers_hear_the_progress_in_percent() {
        QFETCH(int, maximum);
        QFETCH(int, position);
        QFETCH(int, percent);
        Started s;
        s.start();
        TForm1& form = *s.window;
        form.run_window().set_progress_maximum(maximum);
        form.run_window().set_progress_position(position);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(form.ProgressBar1);
        VERIFY_FOUND(face, QStringLiteral("the accessible interface of ProgressBar1"));
        QAccessibleValueInterface* value = face->valueInterface();
        VERIFY_FOUND(value, QStringLiteral("the value interface of ProgressBar1"));
        // The bar may hold a position back for its pace.
        QTRY_COMPARE(face->text(QAccessible::Value), QStringLiteral("%1%").arg(percent));
        QCOMPARE(value->currentValue().toInt(), percent);
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 100);
    }

    // The operator box's edit field takes the focus, and Windows' screen readers name what has
    // the focus: the field carries the box's name.
    void screen_readers_name_the_operator_field() {
        Started s;
        s.start();
        QAccessibleInterface* field =
            QAccessible::queryAccessibleInterface(s.window->ComboBox1->lineEdit());
        VERIFY_FOUND(field, QStringLiteral("the accessible interface of the operator field"));
        QCOMPARE(field->text(QAccessible::Name), s.window->Label1->text());
        QCOMPARE(field->role(), QAccessible::EditableText);
    }

    // Qt's own texts are Polish whatever the locale: the save dialog and the context menus.
    void save_dialog_texts_in_polish_data() {
        text_rows("text", {"Zapisz", "Anuluj", "Nazwa pliku:"});
    }
    void save_dialog_texts_in_polish() {
        QFETCH(QString, text);
        RecordingPresenter boxes;
        Started s;
        s.start();
        QVERIFY(s.wait_ready());
        QStringList dialog_texts;
        boxes.inspect_dialog = [&](QFileDialog& d) {
            for (const QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
                dialog_texts << b->text().remove(QLatin1Char('&'));
            }
            for (const QLabel* l : d.findChildren<QLabel*>()) {
                dialog_texts << l->text().remove(QLatin1Char('&'));
            }
        };
        s.window->Button2->click();
        QCOMPARE(boxes.dialogs, 1);
        QVERIFY2(dialog_texts.contains(text), qPrintable(dialog_texts.join(QLatin1Char('|'))));
    }

    void context_menu_in_polish_data() {
        QTest::addColumn<bool>("drop_down");
        QTest::newRow("Memo1") << false;
        QTest::newRow("ComboBox1") << true;
    }
    void context_menu_in_polish() {
        QFETCH(bool, drop_down);
        Started s;
        s.start();
        TForm1& form = *s.window;
        std::unique_ptr<QMenu> menu;
        if (drop_down) {
            QLineEdit* line = form.ComboBox1->lineEdit();
            VERIFY_FOUND(line, QStringLiteral("the text line of ComboBox1"));
            menu.reset(line->createStandardContextMenu());
        } else {
            menu.reset(form.Memo1->caret().create_context_menu(form.Memo1));
        }
        // Qt makes no menu for a box whose text can be neither selected nor edited.
        VERIFY_FOUND(menu.get(), QStringLiteral("the context menu of ") +
                                     QString::fromLatin1(QTest::currentDataTag()));
        QStringList items;
        for (const QAction* a : menu->actions()) {
            items << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        }
        QVERIFY2(items.contains(QStringLiteral("Zaznacz wszystko")),
                 qPrintable(items.join(QLatin1Char('|'))));
    }

    void ready_after_load() {
        RecordingPresenter boxes;
        Started s;
        s.start_with_table(250);
        QVERIFY(s.wait_ready());
        TForm1& form = *s.window;

        QCOMPARE(form.Dziennik.lines(), kStartLines + QStringList{kReadyLine});
        QVERIFY(form.Button1->isEnabled());
        QCOMPARE(form.run_window().progress_maximum(), 250);
        QCOMPARE(form.run_window().progress_position(), 250);
        QCOMPARE(form.ProgressBar1->value(), form.ProgressBar1->maximum());
        QCOMPARE(form.Szukaj_rekordu(u"120249"), 250);
        QVERIFY(!form.AutoRun->isActive());
        QVERIFY(boxes.boxes.empty());
        // The view has caught up once the handler ended.
        QCOMPARE(form.Memo1->text().plain_text(), form.Dziennik.lines().join('\n'));
    }

    void missing_mcdb_notice_then_ready() {
        RecordingPresenter boxes;
        Started s;
        s.start();
        QVERIFY(s.wait_ready());
        TForm1& form = *s.window;

        QCOMPARE(boxes.boxes.size(), std::size_t{1});
        QVERIFY(!boxes.boxes[0].error);
        QVERIFY(boxes.boxes[0].text.startsWith(QStringLiteral("Brak pliku MCdb.csv!")));
        QCOMPARE(boxes.boxes[0].log, kStartLines);
        QCOMPARE(form.Dziennik.lines(), kStartLines + QStringList{kReadyLine});
        QCOMPARE(form.Szukaj_rekordu(u"120000"), 0);
    }

    void empty_mcdb_reaches_error_display() {
        RecordingPresenter boxes;
        Started s;
        write_file(s.path("MCdb.csv"), {});
        s.start();
        QVERIFY(QTest::qWaitFor([&] { return !boxes.boxes.empty(); }, 5000));
        TForm1& form = *s.window;

        QCOMPARE(boxes.boxes.size(), std::size_t{1});
        QVERIFY(boxes.boxes[0].error);
        QCOMPARE(boxes.boxes[0].text,
                 QString::fromUtf8(korvath::core::ProgressRangeError(-1).what()));
        QCOMPARE(form.Dziennik.lines(), kStartLines);
        QVERIFY(!form.Button1->isEnabled());
        QVERIFY(!form.Button2->isEnabled());
        QVERIFY(!form.AutoRun->isActive());
        QCOMPARE(form.run_window().progress_maximum(), 100);
        QVERIFY(form.isVisible());
    }

    void over_full_table_warns_before_ready() {
        RecordingPresenter boxes;
        Started s;
        s.start_with_table(korvath::kTableSize + 5);
        QVERIFY(s.wait_ready());
        const QStringList& log = s.window->Dziennik.lines();
        QCOMPARE(log.size(), 4);
        QCOMPARE(log[2], QString::fromStdU16String(std::u16string(korvath::kTruncationWarning)));
        QCOMPARE(log[3], kReadyLine);
    }

    void close_before_first_tick_loads_nothing() {
        RecordingPresenter boxes;
        Started s;
        s.start_with_table(250);
        QVERIFY(s.window->close());
        QVERIFY(!s.window->isVisible());
        QTest::qWait(1300);
        QCOMPARE(s.window->Dziennik.lines(), kStartLines);
        QCOMPARE(s.window->Szukaj_rekordu(u"120000"), 0);
        QCOMPARE(s.window->run_window().progress_maximum(), 100);
        QVERIFY(boxes.boxes.empty());
    }

    void close_during_load_waits_for_it() {
        RecordingPresenter boxes;
        Started s;
        s.start_with_table(350);
        TForm1& form = *s.window;
        int closes_posted = 0;
        bool visible_after_request = false;
        connect(form.ProgressBar1, &QProgressBar::valueChanged, this, [&](int value) {
            if (value == 100 && closes_posted++ == 0) {
                // Queued as a title bar's close button is: the request reaches the window
                // whenever it next looks at its events, during the load or after it.
                QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
                // Past the window's shortest gap between looks at its events, so the load's
                // next look takes the request while the load still runs.
                QTest::qSleep(5);
            }
            // The load's last position, shown at once while the load still runs.
            if (value == 350) {
                visible_after_request = form.isVisible();
            }
        });
        QVERIFY(QTest::qWaitFor([&] { return !form.isVisible(); }, 5000));
        QCOMPARE(closes_posted, 1);
        QVERIFY(visible_after_request);
        QCOMPARE(form.Dziennik.lines(), kStartLines + QStringList{kReadyLine});
        QVERIFY(form.Button1->isEnabled() && form.Button2->isEnabled());
        QCOMPARE(form.Szukaj_rekordu(u"120349"), 350);
    }

    // After a close request, a finishing handler's notice closes at once; its error still waits.
    void close_request_inside_handler() {
        RecordingPresenter boxes;
        Started s;
        s.start();
        TForm1& form = *s.window;
        form.AutoRun->stop();
        bool visible_meanwhile = false;
        form.run_window().run_handler([&] {
            QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
            form.run_window().process_events();
            visible_meanwhile = form.isVisible();
            form.run_window().show_notice(u"Plik wygenerowany poprawnie!");
            form.run_window().append_log(u"po zamknięciu");
            throw korvath::platform::IoError(28);
        });
        QVERIFY(visible_meanwhile);
        QCOMPARE(boxes.boxes.size(), std::size_t{1});
        QVERIFY(boxes.boxes[0].error);
        QCOMPARE(boxes.boxes[0].text, QString::fromUtf8(korvath::platform::IoError(28).what()));
        QCOMPARE(boxes.boxes[0].log.last(), QStringLiteral("po zamknięciu"));
        QVERIFY(!form.isVisible());
    }

    void error_in_any_event_goes_to_error_display() {
        RecordingPresenter boxes;
        Thrower thrower;
        QEvent event(QEvent::User);
        QCOMPARE(QCoreApplication::sendEvent(&thrower, &event), false);
        QCOMPARE(boxes.texts(true),
                 QStringList{QString::fromUtf8(korvath::text::ConversionError(u"x").what())});
    }

    void progress_maximum_below_zero_is_refused() {
        Started s;
        s.start();
        TForm1& form = *s.window;
        form.run_window().set_progress_maximum(400);
        form.run_window().set_progress_position(150);
        QVERIFY_THROWS_EXCEPTION(korvath::core::ProgressRangeError,
                                 form.run_window().set_progress_maximum(-1));
        QCOMPARE(form.run_window().progress_maximum(), 400);
        QCOMPARE(form.run_window().progress_position(), 150);
        QCOMPARE(form.ProgressBar1->maximum(), 400);
        QCOMPARE(form.ProgressBar1->value(), 150);
        // A maximum of 0 is an empty bar, not a busy indicator.
        form.run_window().set_progress_maximum(0);
        form.run_window().set_progress_position(0);
        QCOMPARE(form.run_window().progress_maximum(), 0);
        QVERIFY(form.ProgressBar1->maximum() > form.ProgressBar1->minimum());
        QCOMPARE(form.ProgressBar1->value(), 0);
    }

    // The bar, and with it the value a screen reader announces, is told of a position only when
    // its fill moves a hundredth and at most every 100 ms; the ends of the range at once, and a
    // position held back once the interval has passed.
    void progress_bar_at_a_human_pace() {
        Started s;
        s.start();
        TForm1& form = *s.window;
        form.AutoRun->stop();
        announced_values = 0;
        QAccessible::installUpdateHandler(&count_progress_values);
        const auto uninstall = qScopeGuard([] { QAccessible::installUpdateHandler(nullptr); });
        QProgressBar& bar = *form.ProgressBar1;

        form.run_window().set_progress_maximum(70000);
        QElapsedTimer run;
        run.start();
        for (int i = 0; i < 70000; i += 10) {
            form.run_window().set_progress_position(i);
        }
        const qint64 run_ms = run.elapsed();
        form.run_window().set_progress_position(70000);
        QCOMPARE(bar.value(), 70000);
        // The first move and the full bar at once, the rest no closer than the interval.
        const int allowed =
            2 + static_cast<int>(run_ms / korvath::app::RunWindow::kProgressIntervalMs);
        QVERIFY2(
            announced_values <= std::min(allowed, korvath::app::RunWindow::kProgressSteps + 1),
            qPrintable(QStringLiteral("%1 changes in %2 ms").arg(announced_values).arg(run_ms)));

        // Emptied at once; a move within one step never shown; a step's move held, then shown.
        form.run_window().set_progress_maximum(1000);
        form.run_window().set_progress_position(0);
        QCOMPARE(bar.value(), 0);
        run.start();
        form.run_window().set_progress_position(9);
        const int at_once = bar.value();
        if (run.elapsed() < korvath::app::RunWindow::kProgressIntervalMs) {
            QCOMPARE(at_once, 0);
        }
        QTest::qWait(2 * korvath::app::RunWindow::kProgressIntervalMs);
        QCOMPARE(bar.value(), 0);
        form.run_window().set_progress_position(1000);
        QCOMPARE(bar.value(), 1000);
        run.start();
        form.run_window().set_progress_position(0);
        form.run_window().set_progress_position(300);
        const int held = bar.value();
        if (run.elapsed() < korvath::app::RunWindow::kProgressIntervalMs) {
            QCOMPARE(held, 0);
        }
        QTRY_COMPARE(bar.value(), 300);
        QCOMPARE(form.run_window().progress_position(), 300);
        QCOMPARE(form.run_window().progress_maximum(), 1000);
    }

    // When a run ends, the command that had the focus has it again; a focus elsewhere stays,
    // and so does a place the user chose while the run worked.
    void focus_after_a_run_data() {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("enter");       // the run started by Enter, else by a click
        QTest::addColumn<QString>("moved_to"); // where the focus goes while the box is open
        QTest::addColumn<QString>("focused_after");
        const auto row = [](const char* name, const char* focused, bool enter, const char* moved_to,
                            const char* focused_after) {
            QTest::newRow(name) << QString::fromLatin1(focused) << enter
                                << QString::fromLatin1(moved_to)
                                << QString::fromLatin1(focused_after);
        };
        row("Enter on Button1", "Button1", true, "", "Button1");
        row("Button2 focused", "Button2", false, "", "Button2");
        row("ComboBox1 focused", "ComboBox1", false, "", "ComboBox1");
        row("Memo1 focused", "Memo1", false, "", "Memo1");
        row("moved meanwhile", "Button1", true, "CheckBox1", "CheckBox1");
    }
    void focus_after_a_run() {
        QFETCH(QString, focused);
        QFETCH(bool, enter);
        QFETCH(QString, moved_to);
        QFETCH(QString, focused_after);
        RecordingPresenter boxes;
        Started s;
        write_file(s.path("MCdb.csv"), mcdb(3));
        write_file(s.path("T1-PSTN.xml"),
                   QByteArray::fromStdString(korvath::testing::plan_text({{"SPQM 1200"}})));
        s.start();
        QVERIFY(s.wait_ready());
        TForm1& form = *s.window;
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const auto widget = [&form](const QString& name) { return form.findChild<QWidget*>(name); };
        QVERIFY(widget(focused) != nullptr && widget(focused_after) != nullptr);
        widget(focused)->setFocus(Qt::TabFocusReason);
        QCOMPARE(form.focusWidget(), widget(focused));
        QWidget* during = nullptr;
        boxes.on_notice = [&] {
            during = form.focusWidget();
            if (!moved_to.isEmpty()) {
                widget(moved_to)->setFocus(Qt::MouseFocusReason);
            }
        };

        if (enter) {
            QTest::keyClick(widget(focused), Qt::Key_Return);
        } else {
            form.Button1->click();
        }
        QCOMPARE(boxes.texts(false), QStringList{QStringLiteral("Plik wygenerowany poprawnie!")});
        QVERIFY(during != nullptr && during->isEnabled());
        QVERIFY(form.Button1->isEnabled() && form.Button2->isEnabled());
        QCOMPARE(form.focusWidget(), widget(focused_after));
        QCOMPARE(QApplication::focusWidget(), widget(focused_after));
    }

    void log_is_exact_at_once_and_view_catches_up() {
        Started s;
        s.start();
        TForm1& form = *s.window;
        form.AutoRun->stop();
        form.run_window().run_handler([&] {
            form.Dziennik.catch_up();
            for (int i = 0; i < 500; ++i) {
                form.run_window().append_log(u"linia");
            }
            QCOMPARE(form.Dziennik.lines().size(), 502);
            QVERIFY(form.Dziennik.view_behind());
            QTest::qWait(int(korvath::app::RunWindow::kLogCatchUpMs) + 10);
            form.run_window().process_events();
            QVERIFY(!form.Dziennik.view_behind());
            form.run_window().append_log(u"ostatnia");
        });
        QCOMPARE(form.Memo1->text().plain_text(), form.Dziennik.lines().join('\n'));
        auto* bar = form.Memo1->verticalScrollBar();
        QTRY_COMPARE(bar->value(), bar->maximum());
        QVERIFY(form.Dziennik.text().ends_with(u"ostatnia\r\n"));
        // The caret follows the newest line; a selection the user holds stays where it is.
        QCOMPARE(form.Memo1->caret().caret_offset(), form.Memo1->text().character_count());
        QVERIFY(!form.Memo1->caret().has_selection());
        form.Memo1->caret().select(0, 5);
        form.run_window().run_handler([&] { form.run_window().append_log(u"po zaznaczeniu"); });
        QCOMPARE(form.Memo1->caret().anchor_offset(), 0);
        QCOMPARE(form.Memo1->caret().caret_offset(), 5);
    }

    // In the window the log's scroll bar, each of whose moves screen readers are told of, follows
    // a run's lines at its own pace, not at every batch the view takes.
    void log_scroll_bar_follows_a_run_at_its_pace() {
        Started s;
        s.start();
        TForm1& form = *s.window;
        form.AutoRun->stop();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QScrollBar* bar = form.Memo1->verticalScrollBar();
        int moves = 0;
        connect(bar, &QScrollBar::valueChanged, bar, [&moves] { ++moves; });
        QElapsedTimer run;
        run.start();
        form.run_window().run_handler([&] {
            // Some 2 ms a line: the run lasts long enough for the view to take many batches.
            for (int i = 0; i < 400; ++i) {
                form.run_window().append_log(u"Generuję numery dla początku: 123456");
                form.run_window().process_events();
                QTest::qSleep(2);
            }
        });
        const qint64 run_ms = run.elapsed();
        const int allowed = 2 + static_cast<int>(run_ms / korvath::app::RunWindow::kBarFollowMs);
        QVERIFY2(moves <= allowed,
                 qPrintable(QStringLiteral("%1 moves in %2 ms").arg(moves).arg(run_ms)));
        QTRY_COMPARE(bar->value(), bar->maximum());
        QVERIFY(bar->maximum() > 0);
    }
};

int main(int argc, char** argv) {
    TestWindow tests;
    return run_tests(tests, argc, argv);
}

#include "window_test.moc"
