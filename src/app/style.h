// The visual styles that the program carries inside itself, the window font and the icon.
#pragma once

#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QString>
#include <QStringView>
#include <filesystem>

class QApplication;

namespace korvath::app {

struct CarriedStyle {
    QString name;
    QString sheet; // resource path of the style sheet drawn over Fusion
    QPalette (*palette)();
};

// The carried style of that name, letter case disregarded; nullptr when there is none.
const CarriedStyle* find_style(QStringView name);

// Applies the named style to the whole application; false (and the look unchanged) when the
// program carries no style of that name.
bool apply_style(QApplication& app, QStringView name);

// As apply_style, but tells the user in an error box when the style is missing.
void apply_style_or_report(QApplication& app, QStringView name);

// Makes "Tahoma" available: where the system has none, the metric-compatible one is loaded from
// the "fonts" folder in program_folder (the portable package carries it) or else from Debian's
// fonts-wine, so that every caption fits its control as laid out. Gives the folder it was loaded
// from; empty when the system has Tahoma, it was loaded before, or no copy was found.
std::filesystem::path load_tahoma(const std::filesystem::path& program_folder);

// Tahoma, bold, 11 pixels high: 8 points at 96 dots per inch.
QFont window_font();

// The desk telephone in every size the program carries.
QIcon program_icon();

} // namespace korvath::app
