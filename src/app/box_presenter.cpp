/*
 * Shows modal boxes and the save dialog through one replaceable presenter. error_display() turns
 * an exception into text and hands it to whichever presenter is current, so a replacement receives
 * errors as well as notices. The real presenter builds each message box on the stack and waits in
 * exec() until it is closed.
 */
#include "app/box_presenter.h"

#include "app/placement.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace korvath::app {

namespace {

QtBoxPresenter real_presenter;
BoxPresenter* current = &real_presenter;

// The box belongs to the screen, not to the window: it opens in the screen's middle. Its size is
// settled only as it is shown.
class CentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        centre_on_primary_screen(*this);
    }
};

void show_box(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    CentredBox box(parent);
    box.setWindowTitle(kApplicationTitle);
    box.setIcon(icon);
    // Without this Qt guesses the format, and a message holding tags could be drawn as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(box_text(text));
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

void QtBoxPresenter::notice(QWidget* parent, const QString& text) {
    show_box(parent, QMessageBox::NoIcon, text);
}

void QtBoxPresenter::error(QWidget* parent, const QString& text) {
    show_box(parent, QMessageBox::Critical, text);
}

QString QtBoxPresenter::save_path(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedFiles().value(0);
}

BoxPresenter& box_presenter() {
    return *current;
}

BoxPresenter* set_box_presenter(BoxPresenter* presenter) {
    BoxPresenter* previous = current;
    // The pointer is not owned: a replacement must outlive its time here. current is never null,
    // so box_presenter() can dereference it unchecked.
    current = presenter != nullptr ? presenter : &real_presenter;
    return previous;
}

QString box_text(const QString& text) {
    QString result = text;
    // Pairs go first: "a\r\nb" becomes "a\nb", while replacing single returns first would give two
    // line feeds.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

QString error_message(const std::exception_ptr& error) {
    try {
        // The pointer must hold an exception; rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Wystąpił nieznany błąd.");
    }
}

void error_display(const std::exception_ptr& error, QWidget* parent) {
    box_presenter().error(parent, error_message(error));
}

} // namespace korvath::app
