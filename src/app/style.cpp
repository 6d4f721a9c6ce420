/*
 * Gives the program its look: a named style, the Tahoma font and the icon. A style is looked up in
 * a built-in table and applied as the Fusion style, a palette and a style sheet from the
 * resources. load_tahoma has to run before window_font, because it sets the flag by which the
 * font's rendering is chosen.
 */
#include "app/style.h"

#include "app/box_presenter.h"
#include "app/version.h"
#include "platform/path_text.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QStyleFactory>
#include <array>
#include <filesystem>

namespace korvath::app {

namespace {

QPalette carbon_palette() {
    const QColor face(51, 51, 51);
    const QColor field(25, 25, 25);
    const QColor button(58, 58, 58);
    const QColor text(234, 234, 234);
    const QColor button_text(192, 192, 192);
    const QColor disabled(128, 128, 128);
    const QColor highlight(38, 90, 114);

    QPalette p;
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, field);
    p.setColor(QPalette::AlternateBase, face);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, button_text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, field);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Link, QColor(90, 160, 200));
    // Fusion draws its bevels from these.
    p.setColor(QPalette::Light, QColor(80, 80, 80));
    p.setColor(QPalette::Midlight, QColor(66, 66, 66));
    p.setColor(QPalette::Mid, QColor(40, 40, 40));
    p.setColor(QPalette::Dark, QColor(30, 30, 30));
    p.setColor(QPalette::Shadow, QColor(15, 15, 15));
    // The calls above set a colour for every colour group at once, so the disabled group's own
    // colours must come after them or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabled);
    }
    p.setColor(QPalette::Disabled, QPalette::Button, face);
    p.setColor(QPalette::Disabled, QPalette::Base, face);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 70));
    return p;
}

// Built at first use and kept until the program ends, so the pointers that find_style hands out
// stay valid.
const std::array<CarriedStyle, 1>& carried_styles() {
    static const std::array<CarriedStyle, 1> kStyles{{
        {QStringLiteral("Carbon"), QStringLiteral(":/styles/carbon.qss"), &carbon_palette},
    }};
    return kStyles;
}

} // namespace

const CarriedStyle* find_style(QStringView name) {
    for (const CarriedStyle& style : carried_styles()) {
        if (name.compare(style.name, Qt::CaseInsensitive) == 0) {
            return &style;
        }
    }
    return nullptr;
}

bool apply_style(QApplication& app, QStringView name) {
    const CarriedStyle* style = find_style(name);
    if (style == nullptr) {
        return false;
    }
    // Opened before anything is changed: when the sheet cannot be read, the application keeps the
    // look it had.
    QFile sheet(style->sheet);
    if (!sheet.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Fusion draws from the palette, which a platform's native style may partly ignore. The
    // application takes ownership of the created style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(style->palette());
    app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}

void apply_style_or_report(QApplication& app, QStringView name) {
    if (!apply_style(app, name)) {
        box_presenter().error(
            nullptr,
            QStringLiteral("Nie znaleziono stylu wizualnego \"%1\".").arg(name.toString()));
    }
}

// True once the stand-in Tahoma is in use. Its bold outlines are only a widened regular face;
// the true bold shapes are its bitmaps at small sizes, which are drawn without smoothing.
namespace {
bool stand_in_tahoma = false;
}

// Returns the folder the font was loaded from. An empty path means that none was used: Tahoma was
// already available, or no file could be loaded.
std::filesystem::path load_tahoma(const std::filesystem::path& program_folder) {
    if (stand_in_tahoma || QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        return {};
    }
    // The copy that the portable folder carries, else the system's.
    const std::filesystem::path folders[] = {program_folder / "fonts", "/usr/share/wine/fonts"};
    for (const std::filesystem::path& folder : folders) {
        for (const char* name : {"tahoma.ttf", "tahomabd.ttf"}) {
            const QString file = QString::fromStdU16String(platform::text_from_path(folder / name));
            // addApplicationFont gives -1 for a file it cannot load. Either file alone is enough
            // to set the flag.
            if (QFile::exists(file) && QFontDatabase::addApplicationFont(file) >= 0) {
                stand_in_tahoma = true;
            }
        }
        // Tested after both names, so the regular and the bold file come from the same folder; the
        // second folder is tried only when the first gave nothing.
        if (stand_in_tahoma) {
            return folder;
        }
    }
    return {};
}

QFont window_font() {
    QFont font(QStringLiteral("Tahoma"));
    // In pixels rather than points, so the size does not follow the screen's DPI setting.
    font.setPixelSize(11);
    font.setBold(true);
    if (stand_in_tahoma) {
        font.setStyleStrategy(QFont::NoAntialias);
        // Letters advance by the bitmaps' own widths, not by the outlines'.
        font.setHintingPreference(QFont::PreferFullHinting);
    }
    return font;
}

QIcon program_icon() {
    // Made once: adding its files decodes them, and the application and its window both ask.
    static const QIcon kIcon = [] {
        QIcon icon;
        // The macro expands to a list of sizes inside the braces; a size of 16, for example, would
        // load telefon_16.png. Each needs a resource of that name.
        for (int size : {KORVATH_ICON_SIZES}) {
            icon.addFile(QStringLiteral(":/icons/telefon_%1.png").arg(size), QSize(size, size));
        }
        return icon;
    }();
    return kIcon;
}

} // namespace korvath::app
