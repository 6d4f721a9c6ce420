/*
 * Checks a buffered file writer against real files in a temporary folder. Bytes go in through
 * write, or through reserve, a copy into the room given, and commit; they must be in the file, in
 * order, after close or after the destructor. The buffers are mostly made very small, so that
 * write-outs happen in the middle of the work. Failures must come as IoError with the system's
 * reason, and leave the writer in a known state, open or closed.
 */
#include "platform/errors.h"
#include "platform/output_file.h"
#include "support/full_device.h"
#include "support/temp_dir.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace korvath::platform {
namespace {

using korvath::testing::TempDir;

TEST(OutputFile, KeepsEveryByteInOrderAcrossManyWriteOuts) {
    TempDir dir;
    const auto path = dir.path() / "a.txt";
    std::string expected;
    {
        // A round adds 6 to 12 bytes, so the 16-byte buffer fills at a different place in the
        // pieces each time.
        OutputFile file(16);
        file.open(path);
        for (int i = 0; i < 200; ++i) {
            const std::string piece = std::to_string(i * 7919) + ";";
            file.write(piece);
            expected += piece;
            // Asks for 5 bytes but commits 4: only the committed ones may reach the file.
            char* p = file.reserve(5);
            std::memcpy(p, "ab\r\n", 4);
            file.commit(4);
            expected += "ab\r\n";
        }
        // 40 bytes cannot fit in the buffer at any moment, yet must arrive whole and after what
        // was buffered.
        const std::string longer_than_buffer(40, 'x');
        file.write(longer_than_buffer);
        expected += longer_than_buffer;
        file.close();
        EXPECT_FALSE(file.is_open());
    }
    EXPECT_EQ(dir.read("a.txt"), expected);
}

TEST(OutputFile, OpenKeepsAndTruncateEmpties) {
    TempDir dir;
    const auto path = dir.path() / "a.txt";
    dir.write("a.txt", "old content\r\n");
    OutputFile file(8);
    // Opening alone keeps the old content and writes go after it; the file is emptied only by
    // truncate, called while it is open.
    file.open(path);
    file.write("more\r\n");
    file.close();
    EXPECT_EQ(dir.read("a.txt"), "old content\r\nmore\r\n");

    file.open(path);
    file.truncate();
    file.write("new\r\n");
    file.close();
    EXPECT_EQ(dir.read("a.txt"), "new\r\n");
}

TEST(OutputFile, TwoNamesOfOneFileShareAnIdentity) {
    TempDir dir;
    dir.write("a.txt", "");
    dir.write("b.txt", "");
#if defined(_WIN32)
    // A symbolic link needs a privilege on Windows; another letter case names the file there.
    const char* other_name = "A.TXT";
#else
    // The relative target is resolved from the link's own folder, so it finds a.txt there.
    std::filesystem::create_symlink("a.txt", dir / "link.txt");
    const char* other_name = "link.txt";
#endif
    std::filesystem::create_hard_link(dir / "a.txt", dir / "hard.txt");
    const auto identity = [&](const char* name) {
        OutputFile file(8);
        file.open(dir / name);
        const FileIdentity id = file.identity();
        file.close();
        return id;
    };
    EXPECT_EQ(identity(other_name), identity("a.txt"));
    EXPECT_EQ(identity("hard.txt"), identity("a.txt"));
    // Both files are empty, so an identity drawn from size or content would fail here.
    EXPECT_NE(identity("b.txt"), identity("a.txt"));
}

TEST(OutputFile, DestructorWritesOutWhatIsBuffered) {
    TempDir dir;
    const auto path = dir.path() / "a.txt";
    {
        // The inner block ends the writer's life before the file is read, with no call to close.
        OutputFile file;
        file.open(path);
        file.write("kept\r\n");
    }
    EXPECT_EQ(dir.read("a.txt"), "kept\r\n");
}

TEST(OutputFile, OpenInMissingFolderNamesFileAndReason) {
    TempDir dir;
    const auto path = dir.path() / "missing" / "a.txt";
    OutputFile file;
    try {
        file.open(path);
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), error_codes::kFolderNotFound);
        EXPECT_NE(std::string(e.what()).find("a.txt"), std::string::npos) << e.what();
    }
    // A failed open leaves the writer closed, so writing to it is an error too.
    EXPECT_FALSE(file.is_open());
    EXPECT_THROW(file.write("x"), IoError);
}

#if !defined(_WIN32) // a full-disk device
TEST(OutputFile, FailedWriteOutLeavesFileOpenUntilAbandoned) {
    TempDir dir;
    const korvath::testing::FullDevice device(dir.path());
    if (!device.available()) {
        GTEST_SKIP() << device.why_not();
    }
    OutputFile file(8);
    file.open(device.path());
    // Four bytes fit in the buffer of 8, so the full disk shows only when close writes them out.
    file.write("1234");
    try {
        file.close();
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), ENOSPC);
    }
    EXPECT_TRUE(file.is_open());
    // The buffer is full now, so asking for room tries to write it out again.
    file.write("5678");
    EXPECT_THROW(file.reserve(1), IoError);
    // Gives up the 8 bytes that could not be written, and closes without an error.
    file.abandon();
    EXPECT_FALSE(file.is_open());
}
#endif

} // namespace
} // namespace korvath::platform
