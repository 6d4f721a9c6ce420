// Deterministic sample inputs for Korvath: a locality table ("MCdb.csv") and a numbering-plan
// export ("T1-PSTN.xml"), both Windows-1250 without a byte-order mark, byte-identical everywhere.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvath::gendata {

enum class Scale { kSmall, kMedium, kFull };

// The bytes of both files.
struct SampleFiles {
    std::string mcdb;
    std::string plan;
};

inline constexpr std::string_view kMcdbName = "MCdb.csv";
inline constexpr std::string_view kPlanName = "T1-PSTN.xml";
inline constexpr std::size_t kFullMcdbRecords = 65000;
// Heads of every area that the medium plan keeps, of the full plan's 1000.
inline constexpr int kMediumHeads = 100;

// Small: a few hundred lines each, Orange blocks in four area codes, twelve beginnings.
// Medium: the full table and the first kMediumHeads heads of every area of the full plan's kind,
// about a tenth of its blocks. Full: kFullMcdbRecords table lines and about 30,000 Orange blocks
// over every area code.
SampleFiles make_sample_files(Scale scale);

// The full-scale plan with a table of exactly `mcdb_records` data lines (at most 400,000).
SampleFiles make_full_scale(std::size_t mcdb_records);

// Writes both files into `folder`, creating it when missing. Raises std::runtime_error with a
// Polish message naming the file and the system's reason.
void write_sample_files(const SampleFiles& files, const std::filesystem::path& folder);

} // namespace korvath::gendata
