// korvath_gendata: writes the sample "MCdb.csv" and "T1-PSTN.xml" into a folder.
#include "sample_data.h"

#include <exception>
#include <iostream>
#include <string_view>

namespace {

// Printed after every refused argument. The scales and defaults named here have to be kept in step
// with the parsing in main.
constexpr std::string_view kUsage =
    "Użycie: korvath_gendata [--scale small|medium|full] [--out FOLDER]\n"
    "  --scale small  małe dane przykładowe (domyślnie; takie jak w examples/)\n"
    "  --scale medium pełna tabela MCdb.csv, plan pełnej skali z pierwszych 100 prefiksów\n"
    "                 każdego kierunku (ok. 1/10 bloków)\n"
    "  --scale full   pełna skala: 65 000 wierszy MCdb.csv, ok. 30 000 bloków Orange\n"
    "  --out FOLDER   folder docelowy (domyślnie bieżący); pliki o tych nazwach są zastępowane\n";

} // namespace

int main(int argc, char** argv) {
    using namespace korvath::gendata;
    Scale scale = Scale::kSmall;
    std::filesystem::path folder = ".";
    // Arguments come in pairs: an option and its value.
    for (int i = 1; i < argc; i += 2) {
        const std::string_view arg = argv[i];
        // Checked before each look at argv[i + 1]: for a last option without a value that entry is
        // a null pointer, which must not become a string_view.
        const bool has_value = i + 1 < argc;
        if (arg == "--scale" && has_value && std::string_view(argv[i + 1]) == "small") {
            scale = Scale::kSmall;
        } else if (arg == "--scale" && has_value && std::string_view(argv[i + 1]) == "medium") {
            scale = Scale::kMedium;
        } else if (arg == "--scale" && has_value && std::string_view(argv[i + 1]) == "full") {
            scale = Scale::kFull;
        } else if (arg == "--out" && has_value) {
            // A repeated option replaces the earlier value, so the last one counts.
            folder = argv[i + 1];
        } else {
            // For "--scale huge" the message names the option, not its value. Returning here means
            // nothing has been written yet.
            std::cerr << "Nieznany lub niepełny argument: " << arg << "\n" << kUsage;
            return 2;
        }
    }
    try {
        // Both files are complete in memory before the folder is touched, so a failure while
        // generating leaves it unchanged.
        write_sample_files(make_sample_files(scale), folder);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
