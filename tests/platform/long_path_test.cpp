// Files in folders whose names hold letters of every script, spaces, and paths past 260 characters.
#include "platform/file_open.h"
#include "platform/output_file.h"
#include "platform/path_text.h"
#include "support/temp_dir.h"
#include "text/text_file.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvath::platform;
using korvath::testing::TempDir;
using korvath::text::LineList;
using korvath::text::read_text_lines;

namespace {

namespace fs = std::filesystem;

// Polish letters, Cyrillic, Greek, CJK, an emoji (outside the 16-bit range) and spaces.
const std::u16string kFolderName = u"Łukasz Żółć Дані Δεδομένα 数据 📞";

// Folders of that name inside each other, made one by one, until the path passes 300 characters.
fs::path deep_folder(const fs::path& base) {
    fs::path folder = base;
    while (text_from_path(folder).size() <= 300) {
        folder /= path_from_text(kFolderName);
        EXPECT_EQ(make_folder(folder), 0) << path_utf8(folder);
    }
    return folder;
}

TEST(LongPath, FilesAreMadeWrittenAndReadInADeepFolder) {
    TempDir dir;
    const fs::path folder = deep_folder(dir.path());
    EXPECT_EQ(kind_of(folder), PathKind::kFolder);
    // Making a folder that is there already is no failure.
    EXPECT_EQ(make_folder(folder), 0);

    const fs::path file = folder / path_from_text(u"kierunkowy_22.csv");
    EXPECT_EQ(kind_of(file), PathKind::kMissing);
    OutputFile out;
    out.open(file);
    out.write("a;b\r\nc;d\r\n");
    out.close();
    EXPECT_EQ(kind_of(file), PathKind::kFile);
    const LineList lines = read_text_lines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.at(1), u"c;d");
}

TEST(LongPath, AFolderIsNotMadeWhereAFileIsOrItsParentIsMissing) {
    TempDir dir;
    const fs::path file = dir.write("Gotowe", "plik");
    EXPECT_NE(make_folder(file), 0);
    EXPECT_EQ(kind_of(file), PathKind::kFile);
    EXPECT_NE(make_folder(dir / "brak" / "Gotowe"), 0);
    EXPECT_EQ(kind_of(dir / "brak"), PathKind::kMissing);
}

#if defined(_WIN32)

struct FormCase {
    const char* name;
    std::wstring given;
    std::wstring expected;
};

const std::wstring kLongName(300, L'x');

// What the system is asked by: short paths as given; long ones in the \\?\ form, made whole first.
const FormCase kForms[] = {
    {"short_as_given", L"C:\\a/b\\..\\c", L"C:\\a/b\\..\\c"},
    {"long_drive", L"C:\\" + kLongName + L"\\f.csv", L"\\\\?\\C:\\" + kLongName + L"\\f.csv"},
    {"long_made_whole", L"C:/" + kLongName + L"/x/../.\\f.csv",
     L"\\\\?\\C:\\" + kLongName + L"\\f.csv"},
    {"long_share", L"\\\\serwer\\udział\\" + kLongName,
     L"\\\\?\\UNC\\serwer\\udział\\" + kLongName},
    {"long_form_kept", L"\\\\?\\C:\\" + kLongName + L"\\..", L"\\\\?\\C:\\" + kLongName + L"\\.."},
};

class SystemForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(SystemForm, IsTheLongFormOnlyWhenNeeded) {
    EXPECT_EQ(system_form(fs::path(GetParam().given)).native(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, SystemForm, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

#endif

} // namespace
