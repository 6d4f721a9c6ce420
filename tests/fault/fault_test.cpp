// Faults made with real files: folders and sockets where files belong, links to a full-disk device
// and to a file whose read fails, and a write that runs into the file-size limit. Each must end the
// step with a clear error, keep what was written before, leak no descriptor and leave the core
// usable.
#include "generation/generation.h"

#include "locality/baza_mc.h"
#include "platform/errors.h"
#include "platform/utf8.h"
#include "support/child_process.h"
#include "support/error_names.h"
#include "support/fake_window.h"
#include "support/full_device.h"
#include "support/generation_run.h"
#include "support/temp_dir.h"
#include "text/cp1250.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvath {
namespace {

namespace fs = std::filesystem;
using testing::bare_area_file;
using testing::bare_rows;
using testing::FakeWindow;
using testing::TempDir;

// A block of the chosen operator with a number part of four digits.
testing::PlanBlock block(const std::string& number, const std::string& area) {
    return {.number_element = "SPQM " + number, .area_code = area};
}

std::size_t open_descriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

// A Unix socket in the file system: it exists and is no folder, yet open() refuses it (ENXIO),
// whoever asks, root included.
void make_socket_file(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// A named pipe with no writer: opening it for reading the usual way waits for one forever.
void make_fifo(const fs::path& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
}

// An endless file: reading it whole would take every byte of memory.
void link_to_dev_zero(const fs::path& path) {
    fs::create_symlink("/dev/zero", path);
}

// A link to this process's own memory file: opening works, reading offset 0 fails with EIO.
void link_to_unreadable(const fs::path& path) {
    fs::create_symlink("/proc/self/mem", path);
}

void expect_names(const core::Error& error, const fs::path& path, int code) {
    EXPECT_EQ(testing::lacks_file_and_reason(error.what(), path, code), "") << error.what();
}

// ---- The locality table -------------------------------------------------------------------

struct TableFault {
    const char* name;
    std::function<void(const fs::path&)> make; // makes folder/MCdb.csv
    int error;                                 // 0: treated as missing, with the notice
    bool read_error;                           // IoError while reading, not FileOpenError
};

class TableFaults : public ::testing::TestWithParam<TableFault> {};

TEST_P(TableFaults, EndTheLoadWithTheirErrorAndAnEmptyTable) {
    const TableFault& fault = GetParam();
    TempDir dir;
    const fs::path file = dir / "MCdb.csv";
    fault.make(file);
    Baza_MC table;
    FakeWindow window;
    window.progress_max = 7;
    const std::size_t descriptors = open_descriptors();

    if (fault.error == 0) {
        EXPECT_EQ(Wczytaj_baze(table, dir.path(), window), 0u);
        EXPECT_EQ(window.notices, std::vector<std::u16string>{std::u16string(kMissingTableNotice)});
    } else if (fault.read_error) {
        try {
            Wczytaj_baze(table, dir.path(), window);
            FAIL() << "no error";
        } catch (const platform::IoError& error) {
            EXPECT_EQ(error.code(), fault.error);
            expect_names(error, file, fault.error);
        }
    } else {
        try {
            Wczytaj_baze(table, dir.path(), window);
            FAIL() << "no error";
        } catch (const platform::FileOpenError& error) {
            EXPECT_EQ(error.code(), fault.error);
            expect_names(error, file, fault.error);
        }
    }
    // The progress bar is not touched before the file has been read.
    EXPECT_TRUE(window.positions.empty());
    EXPECT_EQ(window.progress_max, 7);
    EXPECT_EQ(table.Szukaj_rekordu(u"121166"), 0);
    EXPECT_EQ(open_descriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(
    Fault, TableFaults,
    ::testing::Values(
        TableFault{"folder", [](const fs::path& p) { fs::create_directory(p); }, 0, false},
        TableFault{"dangling_link",
                   [](const fs::path& p) { fs::create_symlink(p.parent_path() / "nowhere", p); }, 0,
                   false},
        // A link that points at itself resolves to nothing, like a dangling one.
        TableFault{"link_loop", [](const fs::path& p) { fs::create_symlink(p, p); }, 0, false},
        TableFault{"socket", make_socket_file, ENXIO, false},
        TableFault{"fifo", make_fifo, platform::kNotARegularFile, false},
        TableFault{"dev_zero", link_to_dev_zero, platform::kNotARegularFile, false},
        TableFault{"read_fails", link_to_unreadable, EIO, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The generate command -----------------------------------------------------------------

// The program's own buffer size, so that faults show where the program meets them.
class Run : public ::testing::Test, public testing::GenerationRun {
protected:
    // Runs with the fault in place and returns the error; then checks what every failed run
    // must leave: commands off, no total line, no confirmation, no file left open.
    template <class E> E run_failing() {
        fresh_window();
        const std::size_t descriptors = open_descriptors();
        try {
            generation().scan_plan();
        } catch (const E& error) {
            EXPECT_EQ(window.commands, std::vector<bool>{false});
            EXPECT_TRUE(window.notices.empty());
            for (const auto& line : window.log) {
                EXPECT_FALSE(line.starts_with(u"WSZYSTKICH")) << platform::to_utf8(line);
            }
            EXPECT_FALSE(generation().area_file_open());
            EXPECT_EQ(open_descriptors(), descriptors);
            return error;
        }
        ADD_FAILURE() << "no error of the expected type";
        throw std::logic_error("no error");
    }

    // After the fault is gone the same generation state runs the plan to its end.
    void expect_usable_again() {
        fresh_window();
        generation().scan_plan();
        EXPECT_EQ(window.commands, (std::vector<bool>{false, true}));
        ASSERT_FALSE(window.log.empty());
        EXPECT_TRUE(window.log.back().starts_with(u"WSZYSTKICH WYGENEROWANYCH NUMERÓW: "));
    }

    // Numbers without a locality record are written, so an empty table still gives rows.
    void fresh_window() {
        window = FakeWindow{};
        window.only_matched_flag = false;
    }
};

struct PlanFault {
    const char* name;
    std::function<void(const fs::path&)> make; // makes folder/T1-PSTN.xml
    int error;
    bool read_error; // IoError while reading, not FileOpenError
};

class PlanFaults : public Run, public ::testing::WithParamInterface<PlanFault> {};

TEST_P(PlanFaults, EndTheRunBeforeAnythingIsWritten) {
    const PlanFault& fault = GetParam();
    write_plan({block("1111", "12")});
    const fs::path plan = dir / "T1-PSTN.xml";
    const fs::path kept = dir / "plan.kept";
    fs::rename(plan, kept);
    fault.make(plan);

    if (fault.read_error) {
        const auto error = run_failing<platform::IoError>();
        EXPECT_EQ(error.code(), fault.error);
        expect_names(error, plan, fault.error);
    } else {
        const auto error = run_failing<platform::FileOpenError>();
        EXPECT_EQ(error.code(), fault.error);
        expect_names(error, plan, fault.error);
    }
    // Nothing was logged and no area file was made.
    EXPECT_TRUE(window.log.empty());
    EXPECT_TRUE(fs::is_empty(output_folder()));

    fs::remove_all(plan);
    fs::rename(kept, plan);
    expect_usable_again();
    EXPECT_TRUE(area_file("12") == bare_area_file({"121111"}));
}

INSTANTIATE_TEST_SUITE_P(
    Fault, PlanFaults,
    ::testing::Values(PlanFault{"folder", [](const fs::path& p) { fs::create_directory(p); },
                                EISDIR, false},
                      PlanFault{"socket", make_socket_file, ENXIO, false},
                      PlanFault{"fifo", make_fifo, platform::kNotARegularFile, false},
                      PlanFault{"dev_zero", link_to_dev_zero, platform::kNotARegularFile, false},
                      PlanFault{"read_fails", link_to_unreadable, EIO, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Run, OutputFolderThatIsAFile) {
    write_plan({block("1111", "12")});
    dir.write("Gotowe", "not a folder");
    // The folder's own failure: a file has its name.
    const auto error = run_failing<platform::FolderCreateError>();
    EXPECT_EQ(error.code(), EEXIST);
    expect_names(error, output_folder(), EEXIST);
    EXPECT_EQ(dir.read("Gotowe"), "not a folder");

    fs::remove(output_folder());
    expect_usable_again();
}

TEST_F(Run, AreaFileNameTakenByAFolderKeepsTheEarlierAreaWhole) {
    write_plan({block("1111", "12"), block("2222", "22"), block("3333", "32")});
    fs::create_directories(area_path("22") / "inside");
    const auto error = run_failing<platform::IoError>();
    EXPECT_EQ(error.code(), EISDIR);
    expect_names(error, area_path("22"), EISDIR);

    // The first area was closed whole before the second was tried; the folder is untouched.
    EXPECT_TRUE(area_file("12") == bare_area_file({"121111"}));
    EXPECT_TRUE(fs::is_directory(area_path("22") / "inside"));
    EXPECT_FALSE(fs::exists(area_path("32")));
    EXPECT_EQ(window.log, (std::vector<std::u16string>{u"12 - SPQM 1111", u"-> 121111xxx"}));
    EXPECT_EQ(generation().Licznik_ogolny, 1000);

    fs::remove_all(area_path("22"));
    expect_usable_again();
}

TEST_F(Run, AreaFileOnAFullDisk) {
    write_plan({block("1111", "12"), block("2222", "22")});
    fs::create_directory(output_folder());
    const korvath::testing::FullDevice device(dir.path());
    if (!device.available()) {
        GTEST_SKIP() << device.why_not();
    }
    fs::create_symlink(device.path(), area_path("22"));

    // The rows fit the buffer, so the full disk shows when the file is written out at the end.
    const auto error = run_failing<platform::IoError>();
    EXPECT_EQ(error.code(), ENOSPC);
    expect_names(error, area_path("22"), ENOSPC);
    EXPECT_TRUE(area_file("12") == bare_area_file({"121111"}));
    EXPECT_TRUE(fs::is_symlink(area_path("22")));
    EXPECT_EQ(window.log.back(), u"-> 222222xxx");

    fs::remove(area_path("22"));
    expect_usable_again();
}

// A pipe where an area file belongs, with nobody reading it: opening it must not wait.
TEST_F(Run, AreaFileThatIsAPipeWithoutAReader) {
    write_plan({block("1111", "12"), block("2222", "22")});
    fs::create_directory(output_folder());
    make_fifo(area_path("22"));

    const auto error = run_failing<platform::IoError>();
    EXPECT_EQ(error.code(), ENXIO);
    expect_names(error, area_path("22"), ENXIO);
    EXPECT_TRUE(area_file("12") == bare_area_file({"121111"}));
    EXPECT_TRUE(fs::is_fifo(area_path("22")));

    fs::remove(area_path("22"));
    expect_usable_again();
}

// A write cut short by the file-size limit: the kernel takes the bytes up to the limit, then
// refuses the rest with EFBIG. Run in a child, since the limit is per process.
TEST(FileSizeLimit, EveryRowBeforeTheFailingWriteIsThereWhole) {
    testing::GenerationRun run(4096);
    run.write_plan({block("1111", "12"), block("1112", "12"), block("1113", "12")});
    fs::create_directory(run.output_folder());
    const std::string full = bare_area_file({"121111", "121112", "121113"});
    // Not on a row boundary, and past several 4096-byte write-outs.
    constexpr rlim_t kLimit = 20000 + 5;
    ASSERT_GT(full.size(), kLimit);

    const testing::ChildOutcome child = testing::run_in_child([&run] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit cap{kLimit, kLimit};
        ::setrlimit(RLIMIT_FSIZE, &cap);
        try {
            run.generation().scan_plan();
        } catch (const platform::IoError& error) {
            return std::to_string(error.code()) + " " +
                   std::to_string(run.generation().Licznik_ogolny) + " " + error.what();
        } catch (const std::exception& error) {
            return std::string("other ") + error.what();
        }
        return std::string("no error");
    });
    ASSERT_TRUE(child.exited_normally()) << child.status << " " << child.report;
    const std::string& report = child.report;

    int code = 0;
    long long counted = 0;
    ASSERT_EQ(std::sscanf(report.c_str(), "%d %lld", &code, &counted), 2) << report;
    EXPECT_EQ(code, EFBIG) << report;
    EXPECT_NE(report.find("kierunkowy_12.csv"), std::string::npos) << report;

    // Exactly the bytes up to the limit, each one the right one: every row before the cut is
    // whole and in order, and only the row the limit cut through is partial.
    const std::string content = run.area_file("12");
    EXPECT_EQ(content.size(), kLimit);
    EXPECT_TRUE(full.starts_with(content));
    const std::size_t whole_rows = (content.size() - testing::kHeaderLine.size() - 2) / 11;
    EXPECT_GE(counted, static_cast<long long>(whole_rows));
}

} // namespace
} // namespace korvath
