// Every modal box of the program goes through one presenter, so that tests can answer the boxes
// without a screen or a user.
#pragma once

#include "app/version.h"

#include <QString>
#include <exception>

class QFileDialog;
class QWidget;

namespace korvath::app {

// Title of every notice and error box.
inline const QString kApplicationTitle = QStringLiteral(KORVATH_BOX_TITLE);

class BoxPresenter {
public:
    virtual ~BoxPresenter() = default;

    // Modal box without an icon and with one "OK" button; returns when it is closed.
    virtual void notice(QWidget* parent, const QString& text) = 0;
    // Modal box with the error icon and one "OK" button; returns when it is closed.
    virtual void error(QWidget* parent, const QString& text) = 0;
    // Shows the save dialog as it is set up; the chosen full path, or empty when cancelled.
    virtual QString save_path(QFileDialog& dialog) = 0;
};

// The real boxes, drawn in the application's style and centred on the screen.
class QtBoxPresenter : public BoxPresenter {
public:
    void notice(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    QString save_path(QFileDialog& dialog) override;
};

BoxPresenter& box_presenter();
// Puts another presenter in place (nullptr brings back the real boxes); returns the previous one.
BoxPresenter* set_box_presenter(BoxPresenter* presenter);

// The error's own message, as the error display shows it.
QString error_message(const std::exception_ptr& error);

// The error display: a modal error box over parent (none: a box of its own) with the error's
// message; returns when it is closed.
void error_display(const std::exception_ptr& error, QWidget* parent);

// A carriage return starts a new line in a box; the toolkit wants a line feed for that.
QString box_text(const QString& text);

} // namespace korvath::app
