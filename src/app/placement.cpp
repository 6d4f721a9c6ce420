#include "app/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace korvath::app {

QPoint centred_frame_position(const QRect& screen, const QSize& frame) {
    // Not QStyle::alignedRect: it halves the two sizes apart, which puts an odd frame on an even
    // screen a pixel right of and below the middle.
    return {std::max(screen.left(), screen.left() + (screen.width() - frame.width()) / 2),
            std::max(screen.top(), screen.top() + (screen.height() - frame.height()) / 2)};
}

void centre_on_primary_screen(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QWindow* native = window.windowHandle();
    const QMargins frame = native != nullptr ? native->frameMargins() : QMargins();
    // A top-level widget's position is that of its frame.
    window.move(centred_frame_position(screen->geometry(), window.size().grownBy(frame)));
}

} // namespace korvath::app
