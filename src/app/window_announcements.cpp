#include "app/window_announcements.h"

#include "platform/screen_reader.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace korvath::app {

namespace {

// A change of activation, which the toolkit's bridge would tell as a window opened or closed.
bool activation(QAccessibleEvent* event) {
    return event->type() == QAccessible::StateChanged &&
           static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().active;
}

void without_activation(QAccessibleEvent* event) {
    if (activation(event)) {
        return;
    }
    // Without a handler the event goes to the platform's bridge, as it would have.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&without_activation);
}

// Tells each window as opened when it is first shown, once its native window is on screen.
class OpeningAnnouncer : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && !widget->property(kTold).toBool()) {
                widget->setProperty(kTold, true);
                QTimer::singleShot(0, widget, [widget] {
                    platform::announce_window_opened(static_cast<std::uintptr_t>(widget->winId()));
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr const char* kTold = "korvath_opening_told";
};

} // namespace

void install_window_announcements() {
    if (!platform::screen_readers_hear_activation()) {
        QAccessible::installUpdateHandler(&without_activation);
        QCoreApplication::instance()->installEventFilter(
            new OpeningAnnouncer(QCoreApplication::instance()));
    }
}

} // namespace korvath::app
