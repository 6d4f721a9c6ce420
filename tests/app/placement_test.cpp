// Where a window's frame goes: centred on the screen, held at the screen's left and top edge
// when it is larger.
#include "app/placement.h"

#include <QtTest>

class TestPlacement : public QObject {
    Q_OBJECT

private slots:
    void frame_position_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("position");
        // Half pixels are dropped: (1920 - 759) / 2 = 580.5 gives 580, (1080 - 441) / 2 = 319.5
        // gives 319.
        QTest::newRow("full HD") << QRect(0, 0, 1920, 1080) << QSize(759, 441) << QPoint(580, 319);
        // The screen's origin is added: 1920 + 260 and 100 + 291.
        QTest::newRow("second screen")
            << QRect(1920, 100, 1280, 1024) << QSize(759, 441) << QPoint(2180, 391);
        QTest::newRow("as large") << QRect(0, 0, 759, 441) << QSize(759, 441) << QPoint(0, 0);
        // Plain centring would give negative offsets, (640 - 759) / 2 and (400 - 441) / 2.
        QTest::newRow("too small") << QRect(0, 0, 640, 400) << QSize(759, 441) << QPoint(0, 0);
        // Holding at 0 instead of the screen's own edge would fail here.
        QTest::newRow("too small, moved")
            << QRect(-640, 50, 640, 400) << QSize(759, 441) << QPoint(-640, 50);
    }
    void frame_position() {
        QFETCH(QRect, screen);
        QFETCH(QSize, frame);
        QFETCH(QPoint, position);
        QCOMPARE(korvath::app::centred_frame_position(screen, frame), position);
    }
};

// Rectangles, sizes and points need no display, so no GUI application is created.
QTEST_GUILESS_MAIN(TestPlacement)
#include "placement_test.moc"
