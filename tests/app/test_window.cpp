// The main window through the real TForm1: first sight, keyboard and screen readers, Qt's texts
// in Polish, the start-up load and its failures, closing, the error display, the log view, the
// progress bar and the style lookup.
#include "support.h"

#include "platform/errors.h"

#include <QAccessible>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

namespace {

// Throws from its own event handling, as a faulty handler would.
class Thrower : public QObject {
public:
    bool event(QEvent* e) override {
        // Only the user event throws; other events keep QObject's handling.
        if (e->type() == QEvent::User) {
            throw korvath::platform::ConversionError(u"x");
        }
        return QObject::event(e);
    }
};

} // namespace

// Tests of the real window, each with a window of its own in `Started` and, where boxes matter, a
// `RecordingPresenter` that notes them. The load starts from the `AutoRun` timer after a second,
// so checks made straight after `start` see the window before the load, and those after
// `wait_ready` see it loaded. Tests that drive a handler themselves stop `AutoRun` first, so that
// the load doesn't mix in its own lines and boxes.
class TestOkno : public QObject {
    Q_OBJECT

private slots:
    void first_sight() {
        RecordingPresenter boxes;
        Started s;
        write_file(s.path("MCdb.csv"), mcdb(3));
        s.start();
        TForm1& o = *s.window;

        // Nothing here waits for the timer, so this is the state before the load: two log lines,
        // both buttons off and the bar at 0 of 100.
        QCOMPARE(o.windowTitle(), caption);
        QCOMPARE(o.Dziennik.lines(), start_lines);
        QCOMPARE(o.Memo1->toPlainText(), start_lines.join('\n'));
        QVERIFY(!o.Button1->isEnabled());
        QVERIFY(!o.Button2->isEnabled());
        QVERIFY(o.CheckBox1->isChecked());
        QVERIFY(o.only_matched());
        QCOMPARE(o.ComboBox1->currentText(), QStringLiteral("Orange Polska S.A."));
        // The text is shown without any item being selected, so the operator has to be read from
        // the text and not from the index.
        QCOMPARE(o.ComboBox1->currentIndex(), -1);
        QCOMPARE(o.ComboBox1->count(), 3);
        QCOMPARE(o.ComboBox1->itemText(1), QStringLiteral("Telefonia Dialog Sp. z o.o."));
        QVERIFY(o.operator_text() == u"Orange Polska S.A.");
        QCOMPARE(o.ProgressBar1->minimum(), 0);
        QCOMPARE(o.ProgressBar1->maximum(), 100);
        QCOMPARE(o.ProgressBar1->value(), 0);
        QCOMPARE(o.progress_maximum(), 100);
        QVERIFY(o.AutoRun->isActive());
        QCOMPARE(o.AutoRun->interval(), 1000);
        QVERIFY(o.Memo1->isReadOnly());
        QCOMPARE(o.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(o.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(boxes.boxes.empty());
    }

    void window_layout() {
        Started s;
        s.start();
        TForm1& o = *s.window;

        QCOMPARE(o.centralWidget()->size(), QSize(753, 410));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(o.minimumSize(), o.maximumSize());
        QVERIFY(!(o.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(o.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!o.windowIcon().isNull());

        const struct {
            const char* name;
            QRect place;
        } controls[] = {
            {"ComboBox1", {16, 20, 242, 21}}, {"Button1", {344, 20, 393, 21}},
            {"Memo1", {16, 64, 721, 281}},    {"CheckBox1", {16, 351, 465, 17}},
            {"Button2", {576, 351, 161, 21}}, {"ProgressBar1", {16, 385, 721, 17}},
        };
        for (const auto& c : controls) {
            // The lookup goes by object name, so the names are fixed here along with the places.
            auto* w = o.findChild<QWidget*>(QString::fromLatin1(c.name));
            QVERIFY2(w != nullptr, c.name);
            QCOMPARE(w->geometry(), c.place);
            // `QFontInfo` tells which font is really in use, where `QFont` would only repeat the
            // one asked for.
            const QFontInfo font(w->font());
            QCOMPARE(font.family(), QStringLiteral("Tahoma"));
            QVERIFY(font.bold());
        }
        // Labels size themselves to their text, which in Tahoma is about the laid-out width.
        for (auto [label, width] : {std::pair{o.Label1, 109}, std::pair{o.Label2, 206}}) {
            QCOMPARE(label->pos(), label == o.Label1 ? QPoint(16, 5) : QPoint(16, 49));
            // Eight pixels either way allow for differences in text rendering: the first label may
            // be 101 to 117 wide, the second 198 to 214.
            QVERIFY2(std::abs(label->width() - width) <= 8, qPrintable(label->objectName()));
        }
        // Every caption fits its control.
        for (QAbstractButton* b :
             std::initializer_list<QAbstractButton*>{o.Button1, o.Button2, o.CheckBox1}) {
            QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(b->objectName()));
        }
        QCOMPARE(o.findChild<QFileDialog*>(QStringLiteral("SaveDialog1")), o.SaveDialog1);
        QCOMPARE(o.findChild<QTimer*>(QStringLiteral("AutoRun")), o.AutoRun);
    }

    void tab_order() {
        Started s;
        s.start();
        TForm1& o = *s.window;
        // The progress bar sits between Memo1 and Button2 but takes no focus.
        const QList<QWidget*> wanted{o.Button1, o.Memo1, o.Button2, o.ComboBox1, o.CheckBox1};
        QList<QWidget*> chain;
        // The focus chain is a ring that also holds widgets outside the wanted list, so those are
        // passed over. If a wanted one were missing, the walk would come round to `Button1` again
        // and add it twice, which ends the loop with a list that fails the comparison.
        for (QWidget* w = o.Button1; chain.size() < wanted.size(); w = w->nextInFocusChain()) {
            if (wanted.contains(w)) {
                chain << w;
            }
        }
        QCOMPARE(chain, wanted);
        QCOMPARE(o.ProgressBar1->focusPolicy(), Qt::NoFocus);
    }

    void typed_operator_stays_as_typed() {
        Started s;
        s.start();
        TForm1& o = *s.window;
        o.activateWindow();
        // Focus and key handling depend on the window being active, so the keys wait for that.
        QVERIFY(QTest::qWaitForWindowActive(&o));
        o.ComboBox1->setFocus();
        o.ComboBox1->clearEditText();
        QTest::keyClicks(o.ComboBox1, QStringLiteral("Moja Siec"));
        QTest::keyClick(o.ComboBox1, Qt::Key_Return);
        QVERIFY(o.operator_text() == u"Moja Siec");
        // An editable combo box adds the typed text to its items on Return by default; the count
        // of 3 shows that this one doesn't.
        QCOMPARE(o.ComboBox1->count(), 3);
        // Typing the start of an item completes it.
        o.ComboBox1->clearEditText();
        QTest::keyClicks(o.ComboBox1, QStringLiteral("Net"));
        QCOMPARE(o.ComboBox1->currentText(), QStringLiteral("Netia S.A."));
    }

    void enter_presses_focused_button() {
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } keys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
        // A fresh window and presenter for each key keep the counts of one round out of the next.
        for (const auto& k : keys) {
            RecordingPresenter boxes;
            Started s;
            s.start();
            QVERIFY(s.wait_ready());
            TForm1& o = *s.window;
            o.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&o));

            o.Button2->setFocus();
            QTest::keyClick(o.Button2, k.key, k.modifiers);
            QCOMPARE(boxes.dialogs, 1);
            // Generating without T1-PSTN.xml ends in the file-open error.
            const std::size_t before = boxes.boxes.size();
            o.Button1->setFocus();
            QTest::keyClick(o.Button1, k.key, k.modifiers);
            QCOMPARE(boxes.boxes.size(), before + 1);
            QVERIFY(boxes.boxes.back().error);
            QVERIFY(boxes.boxes.back().text.contains(QStringLiteral("T1-PSTN.xml")));
        }
    }

    void screen_readers_name_the_controls() {
        Started s;
        s.start();
        TForm1& o = *s.window;
        // A label is tied to its control as the control's label relation, which screen readers
        // read as its name.
        for (auto [label, control] : {std::pair<QLabel*, QWidget*>{o.Label1, o.ComboBox1},
                                      std::pair<QLabel*, QWidget*>{o.Label2, o.Memo1}}) {
            QCOMPARE(label->buddy(), control);
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
            QVERIFY(face != nullptr);
            QStringList labels;
            for (const auto& [other, relation] : face->relations(QAccessible::Label)) {
                labels << other->text(QAccessible::Name);
            }
            // An exact list, so a second label tied to the same control would fail as well.
            QCOMPARE(labels, QStringList{label->text()});
        }
        // The bar has no label tied to it, so it must carry an accessible name of its own.
        QCOMPARE(QAccessible::queryAccessibleInterface(o.ProgressBar1)->text(QAccessible::Name),
                 QStringLiteral("Postęp"));
    }

    // Qt's own texts are Polish whatever the locale: the save dialog and the context menus.
    void qt_texts_in_polish() {
        RecordingPresenter boxes;
        Started s;
        s.start();
        QVERIFY(s.wait_ready());
        TForm1& o = *s.window;
        QStringList dialog_texts;
        // The texts are only gathered while the dialog is open and are checked after it closes: a
        // failing check inside the lambda would return from the lambda and not from the test.
        boxes.inspect_dialog = [&](QFileDialog& d) {
            for (const QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
                // The ampersand marks the shortcut letter and can stand anywhere in the word, so
                // it is removed before comparing.
                dialog_texts << b->text().remove(QLatin1Char('&'));
            }
            for (const QLabel* l : d.findChildren<QLabel*>()) {
                dialog_texts << l->text().remove(QLatin1Char('&'));
            }
        };
        o.Button2->click();
        QCOMPARE(boxes.dialogs, 1);
        for (const char* text : {"Zapisz", "Anuluj", "Nazwa pliku:"}) {
            QVERIFY2(dialog_texts.contains(QString::fromUtf8(text)),
                     qPrintable(dialog_texts.join(QLatin1Char('|'))));
        }
        for (QWidget* box : std::initializer_list<QWidget*>{o.Memo1, o.ComboBox1->lineEdit()}) {
            // The standard context menu belongs to the caller, hence the `unique_ptr`.
            std::unique_ptr<QMenu> menu(box == o.Memo1
                                            ? o.Memo1->createStandardContextMenu()
                                            : o.ComboBox1->lineEdit()->createStandardContextMenu());
            QStringList items;
            for (const QAction* a : menu->actions()) {
                // In an action's text a tab separates the caption from its shortcut; only the part
                // before it is kept.
                items << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
            }
            QVERIFY2(items.contains(QStringLiteral("Zaznacz wszystko")),
                     qPrintable(items.join(QLatin1Char('|'))));
        }
    }

    void ready_after_load() {
        RecordingPresenter boxes;
        Started s;
        write_file(s.path("MCdb.csv"), mcdb(250));
        s.start();
        QVERIFY(s.wait_ready());
        TForm1& o = *s.window;

        QCOMPARE(o.Dziennik.lines(), start_lines + QStringList{ready_line});
        QVERIFY(o.Button1->isEnabled());
        QCOMPARE(o.progress_maximum(), 250);
        QCOMPARE(o.progress_position(), 250);
        QCOMPARE(o.ProgressBar1->value(), o.ProgressBar1->maximum());
        // The numbers run upward from 120000 and the result counts from 1, so the last of 250
        // records, 120249, is found at 250. A result of 0 means not found.
        QCOMPARE(o.Szukaj_rekordu(u"120249"), 250);
        QVERIFY(!o.AutoRun->isActive());
        QVERIFY(boxes.boxes.empty());
        // The view has caught up once the handler ended.
        QCOMPARE(o.Memo1->toPlainText(), o.Dziennik.lines().join('\n'));
    }

    void missing_mcdb_notice_then_ready() {
        RecordingPresenter boxes;
        Started s;
        s.start();
        QVERIFY(s.wait_ready());
        TForm1& o = *s.window;

        QCOMPARE(boxes.boxes.size(), std::size_t{1});
        QVERIFY(!boxes.boxes[0].error);
        QVERIFY(boxes.boxes[0].text.startsWith(QStringLiteral("Brak pliku MCdb.csv!")));
        // The log as it stood when the box appeared has no ready line yet, which proves that the
        // notice came first.
        QCOMPARE(boxes.boxes[0].log, start_lines);
        QCOMPARE(o.Dziennik.lines(), start_lines + QStringList{ready_line});
        QCOMPARE(o.Szukaj_rekordu(u"120000"), 0);
    }

    void empty_mcdb_reaches_error_display() {
        RecordingPresenter boxes;
        Started s;
        write_file(s.path("MCdb.csv"), {});
        s.start();
        // Waits for the box and not for readiness, because this load ends in the error and its
        // ready line never comes.
        QVERIFY(QTest::qWaitFor([&] { return !boxes.boxes.empty(); }, 5000));
        TForm1& o = *s.window;

        QCOMPARE(boxes.boxes.size(), std::size_t{1});
        QVERIFY(boxes.boxes[0].error);
        // The text expected is that of a refused progress maximum of -1, which is what a load of
        // an empty file runs into.
        QCOMPARE(boxes.boxes[0].text,
                 QString::fromUtf8(korvath::platform::ProgressRangeError(-1).what()));
        QCOMPARE(o.Dziennik.lines(), start_lines);
        QVERIFY(!o.Button1->isEnabled());
        QVERIFY(!o.Button2->isEnabled());
        QVERIFY(!o.AutoRun->isActive());
        // The refused maximum left the bar as it was, at its starting 100.
        QCOMPARE(o.progress_maximum(), 100);
        QVERIFY(o.isVisible());
    }

    void over_full_table_warns_before_ready() {
        RecordingPresenter boxes;
        Started s;
        // Five records more than the table holds. The log then has two start lines, the warning at
        // index 2 and the ready line at index 3.
        write_file(s.path("MCdb.csv"), mcdb(korvath::kTableSize + 5));
        s.start();
        QVERIFY(s.wait_ready());
        const QStringList& log = s.window->Dziennik.lines();
        QCOMPARE(log.size(), 4);
        QCOMPARE(log[2], QString::fromStdU16String(std::u16string(korvath::kTruncationWarning)));
        QCOMPARE(log[3], ready_line);
    }

    void close_before_first_tick_loads_nothing() {
        RecordingPresenter boxes;
        Started s;
        write_file(s.path("MCdb.csv"), mcdb(250));
        s.start();
        QVERIFY(s.window->close());
        QVERIFY(!s.window->isVisible());
        // Longer than the 1000 ms of `AutoRun`, so a timer left running by the close would have
        // fired by now. With MCdb.csv in place, its load would show in each of the checks below.
        QTest::qWait(1300);
        QCOMPARE(s.window->Dziennik.lines(), start_lines);
        QCOMPARE(s.window->Szukaj_rekordu(u"120000"), 0);
        QCOMPARE(s.window->progress_maximum(), 100);
        QVERIFY(boxes.boxes.empty());
    }

    void close_during_load_waits_for_it() {
        RecordingPresenter boxes;
        Started s;
        write_file(s.path("MCdb.csv"), mcdb(350));
        s.start();
        TForm1& o = *s.window;
        int closes_posted = 0;
        bool visible_after_request = false;
        // The bar's signal serves as a view into the running load: with 350 records, the close is
        // asked for at 100 and the window is looked at again at 300.
        connect(o.ProgressBar1, &QProgressBar::valueChanged, this, [&](int value) {
            if (value == 100 && closes_posted++ == 0) {
                // Queued as a title bar's close button is: the request reaches the window
                // whenever it next looks at its events, during the load or after it.
                QMetaObject::invokeMethod(&o, &QWidget::close, Qt::QueuedConnection);
                // Past the window's shortest gap between looks at its events, so the load's
                // next look takes the request while the load still runs.
                QTest::qSleep(5);
            }
            if (value == 300) {
                visible_after_request = o.isVisible();
            }
        });
        // Nothing here closes the window a second time; it has to go by itself once the load has
        // ended.
        QVERIFY(QTest::qWaitFor([&] { return !o.isVisible(); }, 5000));
        QCOMPARE(closes_posted, 1);
        QVERIFY(visible_after_request);
        QCOMPARE(o.Dziennik.lines(), start_lines + QStringList{ready_line});
        QVERIFY(o.Button1->isEnabled() && o.Button2->isEnabled());
        // The last record is in the table, so the load ran on to its end after the request made at
        // 100.
        QCOMPARE(o.Szukaj_rekordu(u"120349"), 350);
    }

    // After a close request, a finishing handler's notice closes at once; its error still waits.
    void close_request_inside_handler() {
        RecordingPresenter boxes;
        Started s;
        s.start();
        TForm1& o = *s.window;
        o.AutoRun->stop();
        bool visible_meanwhile = false;
        o.run_handler([&] {
            // Queued, so the request reaches the window only through the `process_events` call
            // below, while the handler is still running. The window must then stay visible.
            QMetaObject::invokeMethod(&o, &QWidget::close, Qt::QueuedConnection);
            o.process_events();
            visible_meanwhile = o.isVisible();
            o.show_notice(u"Plik wygenerowany poprawnie!");
            o.append_log(u"po zamknięciu");
            // The exception leaves the handler and `run_handler` turns it into an error box. That
            // is the one box counted below, so the notice shown after the close request isn't
            // among those recorded.
            throw korvath::platform::IoError(28);
        });
        QVERIFY(visible_meanwhile);
        QCOMPARE(boxes.boxes.size(), std::size_t{1});
        QVERIFY(boxes.boxes[0].error);
        QCOMPARE(boxes.boxes[0].text, QString::fromUtf8(korvath::platform::IoError(28).what()));
        // The box's log ends with the line added after the close request, so the log still takes
        // lines while the close is pending.
        QCOMPARE(boxes.boxes[0].log.last(), QStringLiteral("po zamknięciu"));
        QVERIFY(!o.isVisible());
    }

    void error_in_any_event_goes_to_error_display() {
        RecordingPresenter boxes;
        // There is no `Started` here: the error display has to work without a main window.
        Thrower thrower;
        QEvent event(QEvent::User);
        // The exception must not come out of `sendEvent`; the event counts as not handled and the
        // error's text goes to the presenter.
        QCOMPARE(QCoreApplication::sendEvent(&thrower, &event), false);
        QCOMPARE(boxes.texts(true),
                 QStringList{QString::fromUtf8(korvath::platform::ConversionError(u"x").what())});
    }

    void progress_maximum_below_zero_is_refused() {
        Started s;
        s.start();
        TForm1& o = *s.window;
        o.set_progress_maximum(400);
        o.set_progress_position(150);
        // The value is refused before anything changes, so both the numbers kept by the window and
        // those of the bar stay at 400 and 150.
        QVERIFY_THROWS_EXCEPTION(korvath::platform::ProgressRangeError, o.set_progress_maximum(-1));
        QCOMPARE(o.progress_maximum(), 400);
        QCOMPARE(o.progress_position(), 150);
        QCOMPARE(o.ProgressBar1->maximum(), 400);
        QCOMPARE(o.ProgressBar1->value(), 150);
        // A maximum of 0 is an empty bar, not a busy indicator.
        o.set_progress_maximum(0);
        o.set_progress_position(0);
        QCOMPARE(o.progress_maximum(), 0);
        // `QProgressBar` turns into a busy indicator when its minimum and maximum are both 0. The
        // bar therefore keeps a range of its own, while `progress_maximum` still answers 0.
        QVERIFY(o.ProgressBar1->maximum() > o.ProgressBar1->minimum());
        QCOMPARE(o.ProgressBar1->value(), 0);
    }

    void progress_bar_moves_only_when_it_shows() {
        Started s;
        s.start();
        TForm1& o = *s.window;
        o.set_progress_maximum(70000);
        int moves = 0;
        connect(o.ProgressBar1, &QProgressBar::valueChanged, this, [&] { ++moves; });
        // This sets 7001 positions, yet the bar may move at most 1001 times, about once for each
        // thousandth of the range, or 70 units. Repainting at each position would slow a long run.
        for (int i = 0; i <= 70000; i += 10) {
            o.set_progress_position(i);
        }
        QVERIFY2(moves <= 1001, qPrintable(QString::number(moves)));
        // Skipping small moves must not lose the last one: the bar has to end exactly at its
        // maximum.
        QCOMPARE(o.ProgressBar1->value(), 70000);
    }

    void log_is_exact_at_once_and_view_catches_up() {
        Started s;
        s.start();
        TForm1& o = *s.window;
        o.AutoRun->stop();
        o.run_handler([&] {
            // Starts the view's interval afresh, so that the lines appended next fall inside it
            // and are held back from the view.
            o.Dziennik.catch_up();
            for (int i = 0; i < 500; ++i) {
                o.append_log(u"linia");
            }
            // The 500 lines come on top of the two start lines, and the log has them all although
            // the view doesn't.
            QCOMPARE(o.Dziennik.lines().size(), 502);
            QVERIFY(o.Dziennik.view_behind());
            // Just past the interval, so the next `process_events` finds the view due and brings
            // it up to date.
            QTest::qWait(int(korvath::app::RunLog::kViewIntervalMs) + 10);
            o.process_events();
            QVERIFY(!o.Dziennik.view_behind());
            // Left behind on purpose: nothing in the handler shows this line, so the comparison
            // below holds only if the end of `run_handler` catches the view up.
            o.append_log(u"ostatnia");
        });
        QCOMPARE(o.Memo1->toPlainText(), o.Dziennik.lines().join('\n'));
        auto* bar = o.Memo1->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(o.Dziennik.text().ends_with(u"ostatnia\r\n"));
    }

    void long_line_wraps_but_stays_one_line() {
        Started s;
        s.start();
        TForm1& o = *s.window;
        o.AutoRun->stop();
        // The run of 300 digits has no space in it, so the view can wrap it only by breaking
        // inside the word.
        const QString long_line = QStringLiteral("Kierunek 12: ") + QString(300, QLatin1Char('9'));
        o.run_handler([&] { o.append_log(long_line.toStdU16String()); });
        QCOMPARE(o.Dziennik.lines().size(), 3);
        // One text block per log line: two start lines and the long one. The wrapping shows only
        // in the block's layout and adds no block.
        QCOMPARE(o.Memo1->document()->blockCount(), 3);
        const QTextBlock block = o.Memo1->document()->lastBlock();
        QVERIFY(block.layout()->lineCount() > 1);
    }

    void style_lookup_ignores_letter_case() {
        using korvath::app::find_style;
        for (const char* name : {"Carbon", "carbon", "CARBON", "cArBoN"}) {
            QVERIFY2(find_style(QString::fromLatin1(name)) == find_style(u"Carbon"), name);
        }
        // Needed beside the loop above, whose comparisons would also hold if each lookup gave
        // null.
        QVERIFY(find_style(u"Carbon") != nullptr);
        // The empty name, a mere beginning and a trailing space must all miss: the lookup ignores
        // letter case but neither trims nor completes.
        for (const char* name : {"", "Carbo", "Carbon ", "Grafit"}) {
            QVERIFY2(find_style(QString::fromLatin1(name)) == nullptr, name);
        }
    }

    void style_applied_or_reported() {
        RecordingPresenter boxes;
        auto& app = *qApp;
        korvath::app::apply_style_or_report(app, u"CARBON");
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(51, 51, 51));
        QCOMPARE(QApplication::palette().color(QPalette::Base), QColor(25, 25, 25));
        QVERIFY(!app.styleSheet().isEmpty());

        const QString sheet = app.styleSheet();
        // An unknown name must give one error box that names it and leave the applied sheet alone.
        korvath::app::apply_style_or_report(app, u"Grafit");
        QCOMPARE(boxes.texts(true).size(), 1);
        QVERIFY(boxes.texts(true)[0].contains(QStringLiteral("Grafit")));
        QCOMPARE(app.styleSheet(), sheet);
    }

    // Uses the real presenter, whose call returns only after its box is closed. The work on the
    // open box therefore has to be set up beforehand and run from inside the box's own event loop.
    void real_boxes_show_and_close() {
        struct Case {
            bool error;
            QMessageBox::Icon icon;
        };
        for (const Case c : {Case{false, QMessageBox::NoIcon}, Case{true, QMessageBox::Critical}}) {
            QString title, text, button;
            QMessageBox::Icon icon{};
            qsizetype buttons = 0;
            bool modal = false;
            // A zero timer fires as soon as the box's event loop runs. It copies what the checks
            // need, because the box may be gone once the call returns, and then clicks the button
            // to let the call end.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box != nullptr);
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                buttons = box->buttons().size();
                button = box->buttons().value(0)->text();
                modal = box->isModal();
                box->buttons().value(0)->click();
            });
            korvath::app::QtBoxPresenter real;
            const QString message = QStringLiteral("Brak pliku MCdb.csv!\rProgram nie może.");
            c.error ? real.error(nullptr, message) : real.notice(nullptr, message);
            QCOMPARE(title, QStringLiteral("Velmora"));
            // The lone carriage return of the message must reach the box as a line feed.
            QCOMPARE(text, QStringLiteral("Brak pliku MCdb.csv!\nProgram nie może."));
            QCOMPARE(icon, c.icon);
            QCOMPARE(buttons, 1);
            QCOMPARE(button, QStringLiteral("OK"));
            QVERIFY(modal);
        }
    }
};

int main(int argc, char** argv) {
    TestOkno tests;
    return run_tests(tests, argc, argv);
}

#include "test_window.moc"
