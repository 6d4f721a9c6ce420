// Area files checked against the model as they are written, instead of being kept in a folder:
// the generation writes through its own buffer into this target, which compares every byte with
// the file the model expects. Nothing of the output is stored, so an input costs no file system
// work and no fresh memory for its rows.
#pragma once

#include "fuzz_check.h"

#include "platform/output_file.h"
#include "platform/utf8.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvath::fuzz {

// The bytes one area file must hold: its header, then the 1000 rows of each block, row i being the
// block's row pattern with i in three digits at its suffix. Takes what is written in order.
class ExpectedFile {
public:
    explicit ExpectedFile(std::string header) : header_(std::move(header)) {}

    // pattern: the block's row with "000" at suffix_at.
    void add_block(std::string pattern, std::size_t suffix_at) {
        blocks_.push_back({std::move(pattern), suffix_at});
    }

    // The file emptied: what it must hold starts again.
    void restart() {
        at_ = 0;
        block_ = 0;
        row_ = 0;
        last_two_.clear();
    }

    // False when bytes, written after everything so far, differ from what the file must hold there.
    bool take(std::string_view bytes) {
        last_two_.append(bytes.substr(bytes.size() > 2 ? bytes.size() - 2 : 0));
        if (last_two_.size() > 2) {
            last_two_.erase(0, last_two_.size() - 2);
        }
        while (!bytes.empty()) {
            const std::string_view part = current();
            if (part.empty()) {
                return false; // beyond the end
            }
            const std::size_t n = std::min(bytes.size(), part.size() - at_);
            if (std::memcmp(bytes.data(), part.data() + at_, n) != 0) {
                return false;
            }
            bytes.remove_prefix(n);
            at_ += n;
            if (at_ == part.size()) {
                next();
            }
        }
        return true;
    }

    bool complete() const { return block_ == blocks_.size() && header_done_ && at_ == 0; }
    bool ends_in_crlf() const { return last_two_ == "\r\n"; }

private:
    struct Block {
        std::string row;
        std::size_t suffix_at;
    };

    // The header, or the row being written with its suffix in place; empty past the end.
    std::string_view current() {
        if (!header_done_) {
            return header_;
        }
        if (block_ == blocks_.size()) {
            return {};
        }
        Block& block = blocks_[block_];
        block.row[block.suffix_at] = static_cast<char>('0' + row_ / 100);
        block.row[block.suffix_at + 1] = static_cast<char>('0' + row_ / 10 % 10);
        block.row[block.suffix_at + 2] = static_cast<char>('0' + row_ % 10);
        return block.row;
    }
    void next() {
        at_ = 0;
        if (!header_done_) {
            header_done_ = true;
        } else if (++row_ == 1000) {
            row_ = 0;
            ++block_;
        }
    }

    std::string header_;
    std::vector<Block> blocks_;
    bool header_done_ = false;
    std::size_t block_ = 0;
    int row_ = 0;
    std::size_t at_ = 0; // within the header or the row
    std::string last_two_;
};

// The output target of a checked run: files may be opened only in `folder`, named
// "kierunkowy_" + code + ".csv" for a code the model expects, and take only the expected bytes.
class ModelFiles final : public platform::OutputTarget {
public:
    ModelFiles(std::filesystem::path folder, std::map<std::u16string, ExpectedFile>& expected)
        : folder_(std::move(folder)), expected_(expected) {}

    int make_folder(const std::filesystem::path& path) override {
        FUZZ_CHECK(path == folder_);
        return 0;
    }
    void open(const std::filesystem::path& path) override {
        FUZZ_CHECK(path.parent_path() == folder_);
        const std::string name = path.filename().string();
        FUZZ_CHECK(name.starts_with("kierunkowy_") && name.ends_with(".csv"));
        const auto file = expected_.find(
            platform::from_utf8(std::string_view(name).substr(11, name.size() - 15)));
        FUZZ_CHECK(file != expected_.end());
        open_ = &file->second;
    }
    void truncate(const std::filesystem::path&) override { open_->restart(); }
    // One file a code: where its expectation lies stands for its identity.
    platform::FileIdentity identity(const std::filesystem::path&) const override {
        return {0, reinterpret_cast<std::uintptr_t>(open_)};
    }
    std::size_t write_some(const char* data, std::size_t size,
                           const std::filesystem::path&) override {
        FUZZ_CHECK(open_->take({data, size}));
        return size;
    }
    int close() noexcept override {
        open_ = nullptr;
        return 0;
    }
    bool is_open() const noexcept override { return open_ != nullptr; }

private:
    std::filesystem::path folder_;
    std::map<std::u16string, ExpectedFile>& expected_;
    ExpectedFile* open_ = nullptr;
};

} // namespace korvath::fuzz
