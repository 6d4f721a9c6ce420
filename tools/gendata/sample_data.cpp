/*
 * Builds a locality table and a numbering plan in memory from fixed seeds and writes them to a
 * folder as Windows-1250 text. The chosen scale selects a small plan with fixed Orange blocks or a
 * random plan over every area code; both hand their blocks to a Numbering, which tracks the
 * beginnings in use and those with a table record. Blocks must all be added before the table is
 * filled, because filler rows may use only free beginnings. Blocks and filler draw from one shared
 * Random, so an added or dropped draw shifts everything after it, while each table row seeds its
 * own generator from its key.
 */
#include "sample_data.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace korvath::gendata {
namespace {

// splitmix64: tiny, well mixed, and defined bit for bit, unlike the standard distributions.
class Random {
public:
    // Equal seeds give equal sequences on every platform, which byte-for-byte comparison of the
    // output relies on.
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        // Unsigned overflow wraps by definition. Because the step is odd, the state passes through
        // all 2^64 values before it repeats.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform enough in [0, n) for sample data; the bias of the modulo is below 2^-40.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // below(1000) gives 0 to 999, so p = 0 never holds and p = 1000 always does. A draw is used up
    // in either case.
    bool per_mille(int p) { return below(1000) < p; }

private:
    std::uint64_t state_;
};

// Changing a seed changes the generated files; the small files are compared with stored examples
// byte for byte.
constexpr std::uint64_t kPlanSeedSmall = 0x4B6F727661746831ULL;
constexpr std::uint64_t kPlanSeedFull = 0x4B6F727661746832ULL;
constexpr std::uint64_t kRecordSeed = 0x4D43646252656B6FULL;
// Upper limit for fill_table, which looks for free keys at random. It stays well below the 490,000
// keys that 49 area codes offer, so free keys do not run short.
constexpr std::size_t kMaxRecords = 300000;

// The data below is written as UTF-8 source text; only ASCII and the Polish letters occur.
std::string to_cp1250(std::string_view utf8) {
    struct Letter {
        char32_t code;
        unsigned char byte;
    };
    // New sample text must keep to ASCII and these 18 letters, since anything else makes the
    // conversion throw.
    static constexpr Letter kLetters[] = {
        {U'Ą', 0xA5}, {U'ą', 0xB9}, {U'Ć', 0xC6}, {U'ć', 0xE6}, {U'Ę', 0xCA}, {U'ę', 0xEA},
        {U'Ł', 0xA3}, {U'ł', 0xB3}, {U'Ń', 0xD1}, {U'ń', 0xF1}, {U'Ó', 0xD3}, {U'ó', 0xF3},
        {U'Ś', 0x8C}, {U'ś', 0x9C}, {U'Ź', 0x8F}, {U'ź', 0x9F}, {U'Ż', 0xAF}, {U'ż', 0xBF},
    };
    std::string out;
    // The UTF-8 size is an upper bound, as each two-byte letter shrinks to one byte.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            continue;
        }
        // Polish letters take two bytes in UTF-8, and the first has the bit pattern 110xxxxx. A
        // longer sequence or a stray continuation byte is refused, and so is a lead byte at the
        // end of the text, before the read below would pass it.
        if ((lead & 0xE0) != 0xC0 || i + 1 == utf8.size()) {
            throw std::logic_error("sample data holds a character outside the Polish alphabet");
        }
        const auto trail = static_cast<unsigned char>(utf8[++i]);
        // Joins five bits of the lead with six of the trail: "ł" is C5 82, so 5 << 6 | 2 gives
        // 0x142, which the table maps to 0xB3.
        const char32_t code = ((lead & 0x1FU) << 6) | (trail & 0x3FU);
        const auto* letter = std::find_if(std::begin(kLetters), std::end(kLetters),
                                          [code](const Letter& l) { return l.code == code; });
        if (letter == std::end(kLetters)) {
            throw std::logic_error("sample data holds a character outside the Polish alphabet");
        }
        out.push_back(static_cast<char>(letter->byte));
    }
    return out;
}

// Every code here needs towns in kTowns, at least one of them with a county of a different name;
// otherwise building its rows throws.
constexpr std::array<int, 49> kAreaCodes = {12, 13, 14, 15, 16, 17, 18, 22, 23, 24, 25, 29, 32,
                                            33, 34, 41, 42, 43, 44, 46, 48, 52, 54, 55, 56, 58,
                                            59, 61, 62, 63, 65, 67, 68, 71, 74, 75, 76, 77, 81,
                                            82, 83, 84, 85, 86, 87, 89, 91, 94, 95};

// A town of an area. A town whose county bears its own name is a city with county rights and
// has no villages in its commune.
struct Town {
    int area;
    std::string_view name;
    std::string_view county;
    std::string_view province;
    // Written as "dd-ddd". record_line keeps the first three or four characters and draws the
    // rest, so the hyphen has to stay in third place.
    std::string_view postal;
    int inhabitants;
};

// Rows of one area must stand together, because towns_of stops at the first row of another area.
// The first row of each group is the one that record_line picks twice as often.
constexpr Town kTowns[] = {
    {12, "Kraków", "Kraków", "małopolskie", "31-042", 800653},
    {12, "Wieliczka", "wielicki", "małopolskie", "32-020", 23716},
    {12, "Skawina", "krakowski", "małopolskie", "32-050", 24319},
    {13, "Krosno", "Krosno", "podkarpackie", "38-400", 45429},
    {13, "Jasło", "jasielski", "podkarpackie", "38-200", 34823},
    {13, "Sanok", "sanocki", "podkarpackie", "38-500", 36783},
    {14, "Tarnów", "Tarnów", "małopolskie", "33-100", 107498},
    {14, "Bochnia", "bocheński", "małopolskie", "32-700", 30212},
    {14, "Brzesko", "brzeski", "małopolskie", "32-800", 16864},
    {15, "Tarnobrzeg", "Tarnobrzeg", "podkarpackie", "39-400", 45547},
    {15, "Stalowa Wola", "stalowowolski", "podkarpackie", "37-450", 58752},
    {15, "Sandomierz", "sandomierski", "świętokrzyskie", "27-600", 22983},
    {16, "Przemyśl", "Przemyśl", "podkarpackie", "37-700", 58063},
    {16, "Jarosław", "jarosławski", "podkarpackie", "37-500", 36861},
    {16, "Przeworsk", "przeworski", "podkarpackie", "37-200", 15472},
    {17, "Rzeszów", "Rzeszów", "podkarpackie", "35-001", 196638},
    {17, "Łańcut", "łańcucki", "podkarpackie", "37-100", 17740},
    {17, "Ropczyce", "ropczycko-sędziszowski", "podkarpackie", "39-100", 15895},
    {18, "Nowy Sącz", "Nowy Sącz", "małopolskie", "33-300", 83116},
    {18, "Zakopane", "tatrzański", "małopolskie", "34-500", 26895},
    {18, "Limanowa", "limanowski", "małopolskie", "34-600", 15111},
    {22, "Warszawa", "Warszawa", "mazowieckie", "00-950", 1861975},
    {22, "Piaseczno", "piaseczyński", "mazowieckie", "05-500", 48975},
    {22, "Pruszków", "pruszkowski", "mazowieckie", "05-800", 61843},
    {22, "Legionowo", "legionowski", "mazowieckie", "05-120", 53993},
    {23, "Ciechanów", "ciechanowski", "mazowieckie", "06-400", 42969},
    {23, "Mława", "mławski", "mazowieckie", "06-500", 30593},
    {23, "Płońsk", "płoński", "mazowieckie", "09-100", 22109},
    {24, "Płock", "Płock", "mazowieckie", "09-400", 116962},
    {24, "Gostynin", "gostyniński", "mazowieckie", "09-500", 18394},
    {24, "Kutno", "kutnowski", "łódzkie", "99-300", 42704},
    {25, "Siedlce", "Siedlce", "mazowieckie", "08-110", 77354},
    {25, "Mińsk Mazowiecki", "miński", "mazowieckie", "05-300", 40999},
    {25, "Sokołów Podlaski", "sokołowski", "mazowieckie", "08-300", 18356},
    {29, "Ostrołęka", "Ostrołęka", "mazowieckie", "07-400", 51444},
    {29, "Wyszków", "wyszkowski", "mazowieckie", "07-200", 26986},
    {29, "Przasnysz", "przasnyski", "mazowieckie", "06-300", 16825},
    {32, "Katowice", "Katowice", "śląskie", "40-001", 290553},
    {32, "Gliwice", "Gliwice", "śląskie", "44-100", 175102},
    {32, "Mikołów", "mikołowski", "śląskie", "43-190", 40830},
    {32, "Pszczyna", "pszczyński", "śląskie", "43-200", 25641},
    {33, "Bielsko-Biała", "Bielsko-Biała", "śląskie", "43-300", 169089},
    {33, "Cieszyn", "cieszyński", "śląskie", "43-400", 34224},
    {33, "Żywiec", "żywiecki", "śląskie", "34-300", 31230},
    {33, "Oświęcim", "oświęcimski", "małopolskie", "32-600", 36386},
    {34, "Częstochowa", "Częstochowa", "śląskie", "42-200", 214342},
    {34, "Myszków", "myszkowski", "śląskie", "42-300", 31397},
    {34, "Lubliniec", "lubliniecki", "śląskie", "42-700", 23493},
    {41, "Kielce", "Kielce", "świętokrzyskie", "25-001", 186894},
    {41, "Skarżysko-Kamienna", "skarżyski", "świętokrzyskie", "26-110", 44470},
    {41, "Starachowice", "starachowicki", "świętokrzyskie", "27-200", 47753},
    {42, "Łódź", "Łódź", "łódzkie", "90-001", 672185},
    {42, "Zgierz", "zgierski", "łódzkie", "95-100", 55314},
    {42, "Pabianice", "pabianicki", "łódzkie", "95-200", 64108},
    {43, "Sieradz", "sieradzki", "łódzkie", "98-200", 41170},
    {43, "Zduńska Wola", "zduńskowolski", "łódzkie", "98-220", 41214},
    {43, "Wieluń", "wieluński", "łódzkie", "98-300", 22364},
    {44, "Piotrków Trybunalski", "Piotrków Trybunalski", "łódzkie", "97-300", 72492},
    {44, "Bełchatów", "bełchatowski", "łódzkie", "97-400", 56564},
    {44, "Tomaszów Mazowiecki", "tomaszowski", "łódzkie", "97-200", 61776},
    {46, "Skierniewice", "Skierniewice", "łódzkie", "96-100", 47736},
    {46, "Łowicz", "łowicki", "łódzkie", "99-400", 28212},
    {46, "Żyrardów", "żyrardowski", "mazowieckie", "96-300", 39896},
    {48, "Radom", "Radom", "mazowieckie", "26-600", 204963},
    {48, "Kozienice", "kozienicki", "mazowieckie", "26-900", 17356},
    {48, "Grójec", "grójecki", "mazowieckie", "05-600", 16797},
    {52, "Bydgoszcz", "Bydgoszcz", "kujawsko-pomorskie", "85-001", 339053},
    {52, "Inowrocław", "inowrocławski", "kujawsko-pomorskie", "88-100", 70810},
    {52, "Świecie", "świecki", "kujawsko-pomorskie", "86-100", 25171},
    {54, "Włocławek", "Włocławek", "kujawsko-pomorskie", "87-800", 104801},
    {54, "Lipno", "lipnowski", "kujawsko-pomorskie", "87-600", 14409},
    {54, "Radziejów", "radziejowski", "kujawsko-pomorskie", "88-200", 5572},
    {55, "Elbląg", "Elbląg", "warmińsko-mazurskie", "82-300", 117390},
    {55, "Malbork", "malborski", "pomorskie", "82-200", 37917},
    {55, "Kwidzyn", "kwidzyński", "pomorskie", "82-500", 38156},
    {56, "Toruń", "Toruń", "kujawsko-pomorskie", "87-100", 200977},
    {56, "Grudziądz", "Grudziądz", "kujawsko-pomorskie", "86-300", 93726},
    {56, "Chełmno", "chełmiński", "kujawsko-pomorskie", "86-200", 19190},
    {58, "Gdańsk", "Gdańsk", "pomorskie", "80-001", 470907},
    {58, "Gdynia", "Gdynia", "pomorskie", "81-300", 245222},
    {58, "Wejherowo", "wejherowski", "pomorskie", "84-200", 47319},
    {58, "Pruszcz Gdański", "gdański", "pomorskie", "83-000", 31586},
    {59, "Słupsk", "Słupsk", "pomorskie", "76-200", 90681},
    {59, "Lębork", "lęborski", "pomorskie", "84-300", 35052},
    {59, "Bytów", "bytowski", "pomorskie", "77-100", 16866},
    {61, "Poznań", "Poznań", "wielkopolskie", "61-001", 532048},
    {61, "Swarzędz", "poznański", "wielkopolskie", "62-020", 31123},
    {61, "Gniezno", "gnieźnieński", "wielkopolskie", "62-200", 67406},
    {62, "Kalisz", "Kalisz", "wielkopolskie", "62-800", 99761},
    {62, "Ostrów Wielkopolski", "ostrowski", "wielkopolskie", "63-400", 71560},
    {62, "Jarocin", "jarociński", "wielkopolskie", "63-200", 25428},
    {63, "Konin", "Konin", "wielkopolskie", "62-500", 72584},
    {63, "Koło", "kolski", "wielkopolskie", "62-600", 21935},
    {63, "Słupca", "słupecki", "wielkopolskie", "62-400", 13329},
    {65, "Leszno", "Leszno", "wielkopolskie", "64-100", 62200},
    {65, "Gostyń", "gostyński", "wielkopolskie", "63-800", 20083},
    {65, "Kościan", "kościański", "wielkopolskie", "64-000", 23435},
    {67, "Piła", "Piła", "wielkopolskie", "64-920", 73013},
    {67, "Chodzież", "chodzieski", "wielkopolskie", "64-800", 18409},
    {67, "Złotów", "złotowski", "wielkopolskie", "77-400", 18187},
    {68, "Zielona Góra", "Zielona Góra", "lubuskie", "65-001", 140403},
    {68, "Żary", "żarski", "lubuskie", "68-200", 37295},
    {68, "Nowa Sól", "nowosolski", "lubuskie", "67-100", 38845},
    {71, "Wrocław", "Wrocław", "dolnośląskie", "50-001", 642869},
    {71, "Oleśnica", "oleśnicki", "dolnośląskie", "56-400", 37242},
    {71, "Oława", "oławski", "dolnośląskie", "55-200", 33192},
    {74, "Wałbrzych", "Wałbrzych", "dolnośląskie", "58-300", 110603},
    {74, "Świdnica", "świdnicki", "dolnośląskie", "58-100", 56066},
    {74, "Kłodzko", "kłodzki", "dolnośląskie", "57-300", 26155},
    {75, "Jelenia Góra", "Jelenia Góra", "dolnośląskie", "58-500", 79480},
    {75, "Bolesławiec", "bolesławiecki", "dolnośląskie", "59-700", 38935},
    {75, "Zgorzelec", "zgorzelecki", "dolnośląskie", "59-900", 30374},
    {76, "Legnica", "Legnica", "dolnośląskie", "59-220", 99350},
    {76, "Lubin", "lubiński", "dolnośląskie", "59-300", 72365},
    {76, "Głogów", "głogowski", "dolnośląskie", "67-200", 66213},
    {77, "Opole", "Opole", "opolskie", "45-001", 127387},
    {77, "Kędzierzyn-Koźle", "kędzierzyńsko-kozielski", "opolskie", "47-200", 60418},
    {77, "Nysa", "nyski", "opolskie", "48-300", 43402},
    {81, "Lublin", "Lublin", "lubelskie", "20-001", 339784},
    {81, "Puławy", "puławski", "lubelskie", "24-100", 47417},
    {81, "Świdnik", "świdnicki", "lubelskie", "21-040", 39440},
    {82, "Chełm", "Chełm", "lubelskie", "22-100", 60231},
    {82, "Krasnystaw", "krasnostawski", "lubelskie", "22-300", 18472},
    {82, "Włodawa", "włodawski", "lubelskie", "22-200", 13242},
    {83, "Biała Podlaska", "Biała Podlaska", "lubelskie", "21-500", 56498},
    {83, "Radzyń Podlaski", "radzyński", "lubelskie", "21-300", 15724},
    {83, "Międzyrzec Podlaski", "bialski", "lubelskie", "21-560", 16760},
    {84, "Zamość", "Zamość", "lubelskie", "22-400", 62021},
    {84, "Hrubieszów", "hrubieszowski", "lubelskie", "22-500", 17661},
    {84, "Tomaszów Lubelski", "tomaszowski", "lubelskie", "22-600", 19225},
    {85, "Białystok", "Białystok", "podlaskie", "15-001", 297554},
    {85, "Bielsk Podlaski", "bielski", "podlaskie", "17-100", 25169},
    {85, "Hajnówka", "hajnowski", "podlaskie", "17-200", 20397},
    {86, "Łomża", "Łomża", "podlaskie", "18-400", 62711},
    {86, "Zambrów", "zambrowski", "podlaskie", "18-300", 21860},
    {86, "Grajewo", "grajewski", "podlaskie", "19-200", 21831},
    {87, "Suwałki", "Suwałki", "podlaskie", "16-400", 69206},
    {87, "Augustów", "augustowski", "podlaskie", "16-300", 30311},
    {87, "Ełk", "ełcki", "warmińsko-mazurskie", "19-300", 61156},
    {89, "Olsztyn", "Olsztyn", "warmińsko-mazurskie", "10-001", 171249},
    {89, "Kętrzyn", "kętrzyński", "warmińsko-mazurskie", "11-400", 27192},
    {89, "Mrągowo", "mrągowski", "warmińsko-mazurskie", "11-700", 21445},
    {91, "Szczecin", "Szczecin", "zachodniopomorskie", "70-001", 400990},
    {91, "Police", "policki", "zachodniopomorskie", "72-010", 32909},
    {91, "Stargard", "stargardzki", "zachodniopomorskie", "73-110", 67293},
    {94, "Koszalin", "Koszalin", "zachodniopomorskie", "75-001", 106928},
    {94, "Kołobrzeg", "kołobrzeski", "zachodniopomorskie", "78-100", 46113},
    {94, "Białogard", "białogardzki", "zachodniopomorskie", "78-200", 24166},
    {95, "Gorzów Wielkopolski", "Gorzów Wielkopolski", "lubuskie", "66-400", 123341},
    {95, "Kostrzyn nad Odrą", "gorzowski", "lubuskie", "66-470", 17682},
    {95, "Międzyrzecz", "międzyrzecki", "lubuskie", "66-300", 18237},
};

// The values serve as row indexes into kModifiers, so the order of both must change together.
enum class Gender { kFeminine, kNeuter, kMasculine, kPlural };

struct Village {
    std::string_view name;
    Gender gender;
};

constexpr Village kVillages[] = {
    {"Dąbrowa", Gender::kFeminine},      {"Wola", Gender::kFeminine},
    {"Wólka", Gender::kFeminine},        {"Kamionka", Gender::kFeminine},
    {"Brzozówka", Gender::kFeminine},    {"Lipnica", Gender::kFeminine},
    {"Olszanka", Gender::kFeminine},     {"Poręba", Gender::kFeminine},
    {"Łąka", Gender::kFeminine},         {"Grabina", Gender::kFeminine},
    {"Jabłonka", Gender::kFeminine},     {"Zalesie", Gender::kNeuter},
    {"Zagórze", Gender::kNeuter},        {"Podgórze", Gender::kNeuter},
    {"Brzezie", Gender::kNeuter},        {"Zarzecze", Gender::kNeuter},
    {"Podlesie", Gender::kNeuter},       {"Żabno", Gender::kNeuter},
    {"Olszewo", Gender::kNeuter},        {"Świerczewo", Gender::kNeuter},
    {"Józefów", Gender::kMasculine},     {"Michałów", Gender::kMasculine},
    {"Stanisławów", Gender::kMasculine}, {"Borek", Gender::kMasculine},
    {"Gaj", Gender::kMasculine},         {"Lasek", Gender::kMasculine},
    {"Kamień", Gender::kMasculine},      {"Łazów", Gender::kMasculine},
    {"Górki", Gender::kPlural},          {"Łąki", Gender::kPlural},
    {"Olszyny", Gender::kPlural},        {"Budy", Gender::kPlural},
    {"Kąty", Gender::kPlural},           {"Piaski", Gender::kPlural},
    {"Żdżary", Gender::kPlural},         {"Chróściny", Gender::kPlural},
};

// One row per Gender, in the order of the enum, with the same six adjectives in each row. "Wola"
// is feminine and takes row 0, as in "Wola Górna", while "Borek" takes row 2, as in "Borek Górny".
constexpr std::array<std::array<std::string_view, 6>, 4> kModifiers = {{
    {"Górna", "Dolna", "Mała", "Wielka", "Nowa", "Stara"},
    {"Górne", "Dolne", "Małe", "Wielkie", "Nowe", "Stare"},
    {"Górny", "Dolny", "Mały", "Wielki", "Nowy", "Stary"},
    {"Górne", "Dolne", "Małe", "Wielkie", "Nowe", "Stare"},
}};

constexpr std::string_view kOrange = "Orange Polska S.A.";
// The holder is picked by a draw modulo the size of this list, so adding a name reassigns blocks
// without changing how many draws are made.
constexpr std::array<std::string_view, 4> kOtherOperators = {
    "Telefonia Dialog Sp. z o.o.", "Netia S.A.", "Sieć Łączności Wschód Sp. z o.o.",
    "Przedsiębiorstwo Telekomunikacyjne Żuraw S.A."};

// Returns a view into kTowns, from the first row of the area up to the first row of another one.
// An unknown area gives two equal ends and throws, so callers may rely on at least one town.
std::span<const Town> towns_of(int area) {
    const auto* first = std::find_if(std::begin(kTowns), std::end(kTowns),
                                     [area](const Town& t) { return t.area == area; });
    const auto* last =
        std::find_if(first, std::end(kTowns), [area](const Town& t) { return t.area != area; });
    if (first == last) {
        throw std::logic_error("an area code without towns");
    }
    return {first, last};
}

// Writes from the right and pads with zeros: digits(42, 3) is "042". A value too long for the
// width loses its leading digits.
std::string digits(int value, int width) {
    std::string text(static_cast<std::size_t>(width), '0');
    for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10) {
        text[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    }
    return text;
}

// One line of the locality table, in UTF-8. The content depends on the key alone, so a key
// carries the same locality at every scale.
std::string record_line(int key) {
    // Multiplying by an odd constant modulo 2^64 maps different keys to different seeds, so
    // neighbouring rows do not share a sequence. Using a generator of its own keeps a row
    // independent of the plan's draws.
    Random rng(kRecordSeed ^ (static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ULL));
    // The key is the area code followed by four digits: 126334 / 10000 is 12.
    const int area = key / 10000;
    const auto towns = towns_of(area);
    std::string postal;
    std::string post_office;
    std::string place;
    std::string commune;
    int inhabitants = 0;
    std::string_view kind;
    const Town* town = nullptr;
    // About 35 percent of the rows are towns, the others villages.
    if (rng.below(100) < 35) {
        // The area's main city answers for twice as many beginnings as each other town.
        int index = rng.below(static_cast<int>(towns.size()) + 1);
        // With three towns the draw is 0 to 3, and 3 is folded back to 0. The first town thus gets
        // two chances in four and the others one each.
        town =
            &towns[index == static_cast<int>(towns.size()) ? 0 : static_cast<std::size_t>(index)];
        postal = town->postal;
        // Large cities get many postal codes: only the part up to the hyphen is kept, so "31-042"
        // can become anything from 31-000 to 31-999. Smaller towns keep their single code.
        if (town->inhabitants >= 100000) {
            postal = std::string(town->postal.substr(0, 3)) + digits(rng.below(1000), 3);
        }
        post_office = town->name;
        place = town->name;
        commune = town->name;
        inhabitants = town->inhabitants;
        kind = "miasto";
    } else {
        // Villages need a commune, so cities whose county bears their own name are left out. For
        // area 12 that leaves Wieliczka and Skawina.
        std::vector<const Town*> rural;
        for (const Town& t : towns) {
            if (t.county != t.name) {
                rural.push_back(&t);
            }
        }
        if (rural.empty()) {
            throw std::logic_error("an area code without a rural commune");
        }
        town = rural[static_cast<std::size_t>(rng.below(static_cast<int>(rural.size())))];
        const Village& village = kVillages[rng.below(static_cast<int>(std::size(kVillages)))];
        place = village.name;
        if (rng.below(3) == 0) {
            place += ' ';
            // The row follows the gender of the village name so that the adjective agrees with it.
            // About one village in three gets an adjective.
            place += kModifiers[static_cast<std::size_t>(village.gender)]
                               [static_cast<std::size_t>(rng.below(6))];
        }
        // Keeps four characters and draws two digits, so villages around "32-020" have codes from
        // 32-000 to 32-099.
        postal = std::string(town->postal.substr(0, 4)) + digits(rng.below(100), 2);
        // Has to come after the adjective is added, because a village with its own post office
        // copies its full name.
        post_office = rng.below(2) == 0 ? std::string(town->name) : place;
        commune = town->name;
        inhabitants = 40 + rng.below(2400);
        // The repeated entries act as weights: seven draws in ten give "wieś" and one each gives
        // the other three kinds.
        constexpr std::array<std::string_view, 10> kKinds = {
            "wieś", "wieś", "wieś",    "wieś",  "wieś",
            "wieś", "wieś", "kolonia", "osada", "przysiółek"};
        kind = kKinds[static_cast<std::size_t>(rng.below(10))];
    }
    std::string line = digits(key, 6);
    // The order of the fields must match the header that mcdb() writes. The views point to local
    // strings or static tables, which outlive the loop.
    for (std::string_view field :
         {std::string_view(postal), std::string_view(post_office), std::string_view(place),
          std::string_view(commune), town->county, town->province}) {
        line += ';';
        line += field;
    }
    line += ';';
    line += std::to_string(inhabitants);
    line += ';';
    line += kind;
    return line;
}

struct Block {
    int area;
    int head;           // the three digits after the area code
    std::string number; // the number part after "SPQM "
    // Not owned: the name must outlive the block. The callers here pass constants.
    std::string_view holder;
};

// Beginnings are keys: area code * 10000 + the four digits after it.
class Numbering {
public:
    // One flag for each possible six-digit key, so a key can be used directly as an index.
    Numbering() : used_(1000000, 0), recorded_(1000000, 0) {}

    // Takes the digits that `number` stands for separately and does not check that the two agree.
    // No key may be passed twice, since its record could then be counted twice.
    void add_block(Block block, std::span<const int> digits_of_block, int missing_per_mille,
                   Random& rng) {
        for (int digit : digits_of_block) {
            // Area 12, head 421 and digit 0 give the key 124210.
            const int key = block.area * 10000 + block.head * 10 + digit;
            // Marked even when no record follows. Otherwise fill_table could later supply the very
            // record that is meant to be missing.
            used_[static_cast<std::size_t>(key)] = 1;
            // Makes one draw per digit whatever the rate, so the number of draws depends only on
            // the length of the list.
            if (!rng.per_mille(missing_per_mille)) {
                recorded_[static_cast<std::size_t>(key)] = 1;
                ++records_;
            }
        }
        blocks_.push_back(std::move(block));
    }

    // Adds records for beginnings that no block holds until the table has `target` records.
    void fill_table(std::span<const int> areas, std::size_t target, Random& rng) {
        // The upper bound keeps the search below from running out of free keys. The lower one is
        // needed because records already added for blocks are never taken back.
        if (target > kMaxRecords || target < records_) {
            throw std::invalid_argument("table size out of range");
        }
        // Tries random keys and simply draws again when one is taken, so `areas` must offer enough
        // free keys for the loop to end.
        while (records_ < target) {
            const int area =
                areas[static_cast<std::size_t>(rng.below(static_cast<int>(areas.size())))];
            const auto key = static_cast<std::size_t>(area * 10000 + rng.below(10000));
            if (used_[key] == 0) {
                // Marks the filler key as used, or a later draw of the same key would be counted a
                // second time.
                used_[key] = 1;
                recorded_[key] = 1;
                ++records_;
            }
        }
    }

    std::string mcdb() const {
        std::string text = "mc;kod_pocztowy;poczta;miasto;gmina;powiat;wojewodztwo;mieszkancow;"
                           "rodzaj\r\n";
        // Walking the flags by index puts the rows in ascending key order without a sort and makes
        // a repeated key impossible.
        for (std::size_t key = 0; key < recorded_.size(); ++key) {
            if (recorded_[key] != 0) {
                text += record_line(static_cast<int>(key));
                text += "\r\n";
            }
        }
        // The conversion comes last, over the whole text, so that everything before it can work
        // with UTF-8 literals.
        return to_cp1250(text);
    }

    std::string plan() {
        // Reorders the stored blocks, which is why plan() is not const. Sorting by area keeps each
        // area's blocks together. The sort is stable, so blocks with the same area and head stay
        // in the order they were added, as with 5501 before 5502.
        std::stable_sort(blocks_.begin(), blocks_.end(), [](const Block& a, const Block& b) {
            return a.area != b.area ? a.area < b.area : a.head < b.head;
        });
        std::string text = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
                           "<plan_numeracji>\r\n";
        for (const Block& b : blocks_) {
            // The layout of the lines is part of the format: the number must stay five lines above
            // the operator and the area two lines above it, since the plan is read by these
            // offsets.
            text += "  <blok>\r\n    <numer>SPQM ";
            text += b.number;
            text += "</numer>\r\n    <typ>PSTN</typ>\r\n    <obszar>\r\n      <sn>";
            text += digits(b.area, 2);
            text += "</sn>\r\n    </obszar>\r\n    <operator>";
            text += b.holder;
            text += "</operator>\r\n  </blok>\r\n";
        }
        text += "</plan_numeracji>\r\n";
        return to_cp1250(text);
    }

private:
    // Keys taken by a block or by a filler row.
    std::vector<char> used_;
    // Keys that get a table row; each of them is also marked in used_.
    std::vector<char> recorded_;
    // Number of keys marked in recorded_, kept alongside so that fill_table need not count them.
    std::size_t records_ = 0;
    std::vector<Block> blocks_;
};

// A digit list as written between the brackets, and the digits it stands for, in order.
struct DigitList {
    std::string text;
    std::vector<int> digits;
};

// Appends both forms at once, so the text and the digits cannot drift apart. For 5 and 0 the text
// is "5-0" and the digits are 5, 6, 7, 8, 9, 0.
void append_range(DigitList& list, int from, int to) {
    list.text += static_cast<char>('0' + from);
    list.text += '-';
    list.text += static_cast<char>('0' + to);
    // An end digit 0 stands for the 0 after 9.
    const int last = to == 0 ? 10 : to;
    for (int d = from; d <= last; ++d) {
        list.digits.push_back(d % 10);
    }
}

void append_single(DigitList& list, int digit) {
    list.text += static_cast<char>('0' + digit);
    list.digits.push_back(digit);
}

// Picks one of five list shapes with equal chance. The bounds of each draw depend on the digits
// already chosen, so that the list ascends, repeats no digit and always leaves room for what
// follows; a 0 at the end of a range counts as the last digit.
DigitList random_digit_list(Random& rng) {
    DigitList list;
    switch (rng.below(5)) {
    case 0: {
        const int from = rng.below(7);
        // With from at most 6 the end lies between from + 1 and 9, so a range always covers at
        // least two digits.
        append_range(list, from, from + 1 + rng.below(9 - from));
        break;
    }
    case 1: {
        const int from = rng.below(5);
        // The range ends at 7 at the latest, which leaves at least 8 and 9 for the single digit
        // after the comma.
        const int to = from + 1 + rng.below(7 - from);
        append_range(list, from, to);
        list.text += ',';
        append_single(list, to + 1 + rng.below(9 - to));
        break;
    }
    case 2: {
        const int single = rng.below(6);
        append_single(list, single);
        list.text += ',';
        // The range starts at 8 at the latest, so its end still fits; starting at 8, the only
        // possible end is 9.
        const int from = single + 1 + rng.below(8 - single);
        append_range(list, from, from + 1 + rng.below(9 - from));
        break;
    }
    case 3: {
        const int first = rng.below(9);
        append_single(list, first);
        list.text += ',';
        append_single(list, first + 1 + rng.below(9 - first));
        break;
    }
    default:
        // Yields "5-0" to "9-0", the form in which the final 0 follows the 9.
        append_range(list, 5 + rng.below(5), 0);
        break;
    }
    return list;
}

// Heads below 100 keep their leading zeros: 42 becomes "042". Without them the number would be too
// short for a four-digit beginning.
std::string head_text(int head) {
    return digits(head, 3);
}

void add_random_block(Numbering& numbering, int area, int head, std::string_view holder,
                      int list_per_mille, int missing_per_mille, Random& rng) {
    // The order of the draws is fixed: first whether to write a list, then its digits, and last
    // one draw per digit for its record.
    if (rng.per_mille(list_per_mille)) {
        const DigitList list = random_digit_list(rng);
        // Head 633 with the list "0-4,7" becomes "633(0-4,7)", while the numbering receives the
        // digits already expanded.
        numbering.add_block({area, head, head_text(head) + '(' + list.text + ')', holder},
                            list.digits, missing_per_mille, rng);
    } else {
        const int digit = rng.below(10);
        const std::array<int, 1> one = {digit};
        numbering.add_block({area, head, head_text(head) + static_cast<char>('0' + digit), holder},
                            one, missing_per_mille, rng);
    }
}

SampleFiles make_small_scale() {
    Random rng(kPlanSeedSmall);
    Numbering numbering;

    // Orange's blocks are fixed so that an end-to-end run knows what to expect: a plain block,
    // a digit list with a range and a single digit, a range alone, and one beginning (225502)
    // that the table lacks. Twelve beginnings in four area codes.
    struct Fixed {
        int area;
        int head;
        std::string_view number;
        std::vector<int> digits;
        bool recorded;
    };
    const Fixed fixed[] = {
        {12, 421, "4210", {0}, true},        {12, 633, "633(0-4,7)", {0, 1, 2, 3, 4, 7}, true},
        {22, 550, "5501", {1}, true},        {22, 550, "5502", {2}, false},
        {58, 301, "301(5-6)", {5, 6}, true}, {61, 847, "8470", {0}, true},
    };
    for (const Fixed& f : fixed) {
        // A rate of 0 or 1000 per mille forces the outcome for these blocks, yet they still use up
        // one draw per digit from the shared sequence.
        numbering.add_block({f.area, f.head, std::string(f.number), kOrange}, f.digits,
                            f.recorded ? 0 : 1000, rng);
    }

    // The four areas with fixed Orange blocks and four more in which only other operators hold
    // numbers.
    const std::array<int, 8> areas = {12, 22, 42, 58, 61, 71, 81, 91};
    for (int area : areas) {
        std::vector<int> heads;
        // Starting with the fixed heads keeps random blocks off them, so no beginning can be held
        // twice.
        for (const Fixed& f : fixed) {
            if (f.area == area) {
                heads.push_back(f.head);
            }
        }
        const int count = 3 + rng.below(3);
        // Gives three to five blocks for each area. The counter moves only when a new head was
        // found, so a repeated head costs a draw but not a block.
        for (int n = 0; n < count;) {
            const int head = rng.below(1000);
            if (std::find(heads.begin(), heads.end(), head) != heads.end()) {
                continue;
            }
            heads.push_back(head);
            const auto holder =
                kOtherOperators[static_cast<std::size_t>(rng.below(kOtherOperators.size()))];
            // About a quarter of these blocks carry a digit list, and some 15 percent of their
            // beginnings get no record.
            add_random_block(numbering, area, head, holder, 250, 150, rng);
            ++n;
        }
    }
    // Raises the table to exactly 240 rows, counting those already made for the blocks.
    numbering.fill_table(areas, 240, rng);
    return {numbering.mcdb(), numbering.plan()};
}

} // namespace

namespace {

// The full-scale plan cut to the first `heads` heads of every area (1000: all of them).
SampleFiles make_plan_scale(std::size_t mcdb_records, int heads) {
    // The medium and full scales start from the same seed and differ in the number of heads per
    // area.
    Random rng(kPlanSeedFull);
    Numbering numbering;
    for (int area : kAreaCodes) {
        // Some 612 of the thousand heads of an area are Orange's, about 30,000 blocks in all;
        // some 300 belong to the other operators and the rest are unassigned.
        const int orange_per_mille = 560 + rng.below(105);
        // Visits each head once, so no two blocks of an area can share a beginning.
        for (int head = 0; head < heads; ++head) {
            // A single draw settles the holder. With an Orange share of 600, values 0 to 599 go to
            // Orange, 600 to 899 to another operator, and 900 to 999 leave the head unassigned.
            // The share is at most 664, so some values always remain for unassigned heads.
            const int draw = rng.below(1000);
            if (draw < orange_per_mille) {
                // Orange gets digit lists in 2 percent of its blocks and lacks a record for about
                // 3 percent of its beginnings; for the others the rates are 6 and 10 percent.
                add_random_block(numbering, area, head, kOrange, 20, 30, rng);
            } else if (draw < orange_per_mille + 300) {
                const auto holder =
                    kOtherOperators[static_cast<std::size_t>(rng.below(kOtherOperators.size()))];
                add_random_block(numbering, area, head, holder, 60, 100, rng);
            }
        }
    }
    numbering.fill_table(kAreaCodes, mcdb_records, rng);
    return {numbering.mcdb(), numbering.plan()};
}

} // namespace

// A table size below the number of records the blocks already made, or above kMaxRecords, ends in
// an exception from fill_table.
SampleFiles make_full_scale(std::size_t mcdb_records) {
    return make_plan_scale(mcdb_records, 1000);
}

SampleFiles make_sample_files(Scale scale) {
    switch (scale) {
    case Scale::kSmall:
        return make_small_scale();
    case Scale::kMedium:
        return make_plan_scale(kFullMcdbRecords, kMediumHeads);
    case Scale::kFull:
        // Leaves the switch for the return below, so the function has a result on every path.
        break;
    }
    return make_full_scale(kFullMcdbRecords);
}

namespace {

struct FileCloser {
    // Ignores the result of the close, so it serves only the paths that already report an error;
    // the normal path closes the file itself.
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// Takes the error code by value, so it is saved before building the message can change errno.
[[noreturn]] void fail(std::string_view what, const std::filesystem::path& path, int error) {
    throw std::runtime_error(std::string(what) + " „" + path.string() +
                             "”: " + std::strerror(error));
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    // Cleared so that a value left by an earlier call cannot be reported as the reason.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        fail("Nie można utworzyć pliku", path, errno);
    }
    // fwrite may only fill the buffer; the flush forces the bytes out, so a full disk is reported
    // here. Empty content passes, as zero bytes written equals zero requested.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fflush(file.get()) != 0) {
        fail("Nie można zapisać pliku", path, errno);
    }
    // release() gives up ownership first, so the deleter does not close the same file again. The
    // result is checked because closing can still report a failed write.
    if (std::fclose(file.release()) != 0) {
        fail("Nie można zamknąć pliku", path, errno);
    }
}

} // namespace

void write_sample_files(const SampleFiles& files, const std::filesystem::path& folder) {
    std::error_code error;
    // Creates missing parents as well, and a folder that already exists is no error. The overload
    // with an error code lets the failure go through fail() with the same kind of message as for
    // files.
    std::filesystem::create_directories(folder, error);
    if (error) {
        fail("Nie można utworzyć folderu", folder, error.value());
    }
    // The table is written first; if that throws, the plan is not touched. Existing files with
    // these names are replaced.
    write_file(folder / kMcdbName, files.mcdb);
    write_file(folder / kPlanName, files.plan);
}

} // namespace korvath::gendata
