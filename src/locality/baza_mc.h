// The locality table: 70000 fixed-size records keyed by six-digit number beginnings.
#pragma once

#include "platform/zeroed_memory.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace korvath {

namespace core {
class WindowPort;
}

// A length-prefixed Windows-1250 text of fixed capacity in bytes.
template <std::size_t Capacity> struct Field {
    static_assert(Capacity <= 255, "the length is one byte");
    static constexpr std::size_t kCapacity = Capacity;
    std::uint8_t length;
    std::array<char, Capacity> data;

    std::string_view bytes() const noexcept { return {data.data(), length}; }
    // Keeps the first Capacity bytes; the rest is dropped.
    void assign(std::string_view text) noexcept {
        length = static_cast<std::uint8_t>(std::min(text.size(), Capacity));
        std::copy_n(text.data(), length, data.data());
    }
};

struct Rekord_MC {
    Field<10> mc;
    Field<10> kod_pocztowy;
    Field<200> poczta;
    Field<200> miasto;
    Field<200> gmina;
    Field<150> powiat;
    Field<100> wojewodztwo;
    Field<20> mieszkancow;
    Field<50> rodzaj;
};

// Trivial, so the table can come zeroed from the allocator: every field starts empty.
static_assert(std::is_trivial_v<Rekord_MC>);

constexpr int kTableSize = 70000;

// Nine fields of one data line, in file order: split at the first eight ";", each trimmed. The
// fields lie in the line. Windows-1250 bytes split as their decoded text would.
std::array<std::string_view, 9> split_fields(std::string_view line);
std::array<std::u16string_view, 9> split_fields(std::u16string_view line);

// Fills the record from nine fields of text: each at most 255 characters, encoded, cut to
// capacity.
void store_record(Rekord_MC& record, const std::array<std::u16string_view, 9>& fields);

class Baza_MC {
public:
    Baza_MC();

    // Slots 1..kTableSize.
    const Rekord_MC& record(int slot) const { return slots_[static_cast<std::size_t>(slot - 1)]; }
    Rekord_MC& record(int slot) { return slots_[static_cast<std::size_t>(slot - 1)]; }

    // Lowest slot whose key, read back as text, equals mc exactly; 0 when none.
    int Szukaj_rekordu(std::u16string_view mc) const;

    // Rebuilds the lookup index from slots 1..filled; the slots above must still be empty.
    // Looking only at written slots keeps the untouched part of the table out of memory.
    void build_index(int filled = kTableSize);

private:
    // One zeroed allocation for all slots; untouched pages cost no memory until written.
    platform::ZeroedMemory memory_;
    Rekord_MC* slots_;
    // The bucket of a key's Windows-1250 bytes.
    std::size_t bucket_of(std::string_view key) const noexcept;

    // Slots by their key's hash, open addressing: each key once, with its lowest slot; 0 is a
    // free bucket. Keys are compared where they lie, in the slots.
    std::vector<int> buckets_;
    int bucket_shift_ = 64;
    // The lowest slot whose key is empty, or 0.
    int empty_key_slot_ = 1;
};

// Logged after the load when the file had more data lines than the table holds.
extern const std::u16string_view kTruncationWarning;
// Shown when the file is missing.
extern const std::u16string_view kMissingTableNotice;

// Loads folder/MCdb.csv into the table, telling the window its progress, the notice for a
// missing file and the warning for a file too long for the table. Returns the file's data lines
// (0 when it is missing). Raises FileOpenError, IoError or ProgressRangeError (a file without
// lines).
std::size_t Wczytaj_baze(Baza_MC& table, const std::filesystem::path& folder,
                         core::WindowPort& window);

} // namespace korvath
