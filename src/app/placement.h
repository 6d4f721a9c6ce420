// Where the program's windows open: their outer frame, title bar and borders included, centred
// on the primary screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace korvath::app {

// The frame's top-left corner: centred on the screen, moved to the screen's left and top edge
// where it would fall beyond them.
QPoint centred_frame_position(const QRect& screen, const QSize& frame);

// Moves a top-level window so that its frame is centred on the primary screen. The frame is
// known once the window has its native window: call it from the first show.
void centre_on_primary_screen(QWidget& window);

} // namespace korvath::app
