// Boxes for benchmarks through the real window: every box is answered at once, as by a user who
// presses OK immediately; errors are told on stderr and counted.
#pragma once

#include "app/box_presenter.h"

#include <QString>
#include <cstdio>

namespace korvath::bench {

class SilentBoxes : public app::BoxPresenter {
public:
    SilentBoxes() : previous_(app::set_box_presenter(this)) {}
    ~SilentBoxes() override { app::set_box_presenter(previous_); }
    SilentBoxes(const SilentBoxes&) = delete;
    SilentBoxes& operator=(const SilentBoxes&) = delete;

    void notice(QWidget*, const QString&) override { ++notices; }
    void error(QWidget*, const QString& text) override {
        ++errors;
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
    QString save_path(QFileDialog&) override { return {}; }

    int notices = 0;
    int errors = 0;

private:
    app::BoxPresenter* previous_;
};

} // namespace korvath::bench
