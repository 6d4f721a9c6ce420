// A program folder, a fake window, a locality table and the generation state that runs on them:
// what the generation and fault tests set up for a generate command. The tests' fixtures derive
// from it and add their own checks.
#pragma once

#include "generation/generation.h"
#include "locality/baza_mc.h"
#include "platform/utf8.h"
#include "support/fake_window.h"
#include "support/plan_text.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvath::testing {

class GenerationRun {
public:
    // buffer_size: the area file's write buffer; none: the program's own.
    explicit GenerationRun(std::optional<std::size_t> buffer_size = std::nullopt)
        : buffer_size_(buffer_size) {
        // Numbers without a locality record are written, so an empty table still gives rows.
        window.only_matched_flag = false;
    }

    // Fills the slot from nine fields in the table file's order (mieszkancow before rodzaj).
    // Call before the first run.
    void put_record(int slot, const std::array<std::u16string, 9>& fields) {
        if (!table_) {
            table_ = std::make_unique<Baza_MC>();
        }
        std::array<std::u16string_view, 9> views;
        std::copy(fields.begin(), fields.end(), views.begin());
        store_record(table_->record(slot), views);
        table_->build_index();
    }

    // Made at first use, on the records put so far.
    Generation& generation() {
        if (!generation_) {
            // Runs without records share one empty table: a table is 66 MB.
            static const Baza_MC kEmptyTable;
            const Baza_MC& table = table_ ? *table_ : kEmptyTable;
            generation_ = buffer_size_ ? std::make_unique<Generation>(table, window, dir.path(),
                                                                      *buffer_size_)
                                       : std::make_unique<Generation>(table, window, dir.path());
        }
        return *generation_;
    }

    void write_plan(std::string_view text) const { dir.write("T1-PSTN.xml", text); }
    void write_plan(const std::vector<PlanBlock>& blocks) const { write_plan(plan_text(blocks)); }

    std::filesystem::path output_folder() const { return dir / "Gotowe"; }
    std::filesystem::path area_path(const std::string& code) const {
        return output_folder() / ("kierunkowy_" + code + ".csv");
    }
    std::string area_file(const std::string& code) const { return read_bytes(area_path(code)); }
    std::vector<std::string> output_files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(output_folder())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // The run log in UTF-8.
    std::vector<std::string> log() const {
        std::vector<std::string> lines;
        for (const std::u16string& line : window.log) {
            lines.push_back(platform::to_utf8(line));
        }
        return lines;
    }

    TempDir dir;
    FakeWindow window;

private:
    std::optional<std::size_t> buffer_size_;
    std::unique_ptr<Baza_MC> table_;
    std::unique_ptr<Generation> generation_;
};

} // namespace korvath::testing
