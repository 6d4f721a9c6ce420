// The window's progress bar as screen readers get it: how far the work is, as a percentage.
#pragma once

#include <QProgressBar>

namespace korvath::app {

// A progress bar whose accessible value is the share of its range filled, in whole percent
// ("57%"), from 0 to 100, whatever its range; Qt's own gives the raw position ("240"), which a
// screen reader speaks as a count, or takes for a percentage past 100.
class ProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit ProgressBar(QWidget* parent = nullptr);

    // The share of the range filled, 0 to 100, rounded down.
    int percent() const;
};

} // namespace korvath::app
