// Windows sharing modes: what another program's open handle does to the program's own opens.
#include "platform/errors.h"
#include "platform/output_file.h"
#include "support/error_names.h"
#include "support/temp_dir.h"
#include "text/text_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

using namespace korvath::platform;
using korvath::testing::TempDir;
using korvath::text::read_text_lines;

namespace {

// A handle held open by "another program" for the test's length.
class Holder {
public:
    // OPEN_EXISTING never creates the file, so it must be on disk first. A refused open does not
    // throw; it leaves INVALID_HANDLE_VALUE, which held() reports.
    Holder(const std::filesystem::path& path, DWORD access, DWORD share)
        : handle_(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Holder() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    // A copy would close the same handle a second time.
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Here share is what the holder lets other handles do, and program_may_open is the outcome
// expected for the program's open.
struct HolderCase {
    const char* name;
    DWORD access;
    DWORD share;
    bool program_may_open;
};

// GoogleTest accepts only letters, digits and underscores here, and each name must be unique
// within its suite.
std::string case_name(const ::testing::TestParamInfo<HolderCase>& info) {
    return info.param.name;
}

// An input is read only while nobody writes it; a reader that lets others read does not stop it.
class InputHeldByAnother : public ::testing::TestWithParam<HolderCase> {};

TEST_P(InputHeldByAnother, OpensOnlyWhenNobodyMayWrite) {
    // Declared before the holder, so it is destroyed after it: Windows does not delete a file
    // while a handle without FILE_SHARE_DELETE is open.
    TempDir dir;
    const auto file = dir.write("MCdb.csv", "a\r\nb\r\n");
    const Holder other(file, GetParam().access, GetParam().share);
    ASSERT_TRUE(other.held());
    if (GetParam().program_may_open) {
        EXPECT_EQ(read_text_lines(file).size(), 2u);
        return;
    }
    try {
        read_text_lines(file);
        FAIL() << "no error";
    } catch (const FileOpenError& e) {
        EXPECT_EQ(e.code(), ERROR_SHARING_VIOLATION);
        EXPECT_EQ(korvath::testing::lacks_file_and_reason(e.what(), file, ERROR_SHARING_VIOLATION),
                  "")
            << e.what();
    }
}

// Windows checks sharing both ways. Share 0 refuses the program's read access; the writer shares
// everything, so there the refusal can come only from the share mode the program itself asks for.
INSTANTIATE_TEST_SUITE_P(
    Sharing, InputHeldByAnother,
    ::testing::Values(HolderCase{"reader_denying_reading", GENERIC_READ, 0, false},
                      HolderCase{"writer_sharing_everything", GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
                      HolderCase{"reader_sharing_reading", GENERIC_READ, FILE_SHARE_READ, true}),
    case_name);

// An area file is written only while nobody else writes it, and nobody may start writing it.
class AreaFileHeldByAnother : public ::testing::TestWithParam<HolderCase> {};

TEST_P(AreaFileHeldByAnother, OpensOnlyWhenOthersOnlyRead) {
    TempDir dir;
    const auto file = dir.write("kierunkowy_22.csv", "stary\r\n");
    const Holder other(file, GetParam().access, GetParam().share);
    ASSERT_TRUE(other.held());
    OutputFile out;
    if (GetParam().program_may_open) {
        out.open(file);
        out.write("nowy\r\n");
        out.close();
        // The old line stays in front of the new one: opening an existing area file appends to it.
        EXPECT_EQ(dir.read("kierunkowy_22.csv"), "stary\r\nnowy\r\n");
        return;
    }
    try {
        out.open(file);
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), ERROR_SHARING_VIOLATION);
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    EXPECT_FALSE(out.is_open());
    // The holder is still open during this read, so a refusing case must share reading, or
    // read_bytes throws.
    EXPECT_EQ(dir.read("kierunkowy_22.csv"), "stary\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Sharing, AreaFileHeldByAnother,
    ::testing::Values(HolderCase{"reader_denying_writing", GENERIC_READ, FILE_SHARE_READ, false},
                      HolderCase{"writer_sharing_everything", GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
                      HolderCase{"reader_sharing_writing", GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, true}),
    case_name);

// While the program writes an area file, others may read it but not write it.
TEST(AreaFileBeingWritten, OthersMayReadButNotWrite) {
    TempDir dir;
    const auto file = dir / "kierunkowy_22.csv";
    OutputFile out;
    // Must come before the holders: dir / name only builds a path, and this open creates the file
    // they need.
    out.open(file);
    // The reader has to share writing because out already has write access; with FILE_SHARE_READ
    // alone its own share mode would get it refused.
    const Holder reader(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_TRUE(reader.held());
    // Its share mode suits both open handles and the reader shares writing, so only the share mode
    // of out can refuse it.
    const Holder writer(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_FALSE(writer.held());
    // Read before any other Windows call can replace the thread's last error.
    EXPECT_EQ(GetLastError(), DWORD{ERROR_SHARING_VIOLATION});
    out.close();
}

} // namespace
