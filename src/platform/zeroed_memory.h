// A large zeroed block allocated once, whose pages are backed lazily and, where the system allows,
// by huge pages, so that filling a big fixed table costs few page faults.
#pragma once

#include <cstddef>

namespace korvath::platform {

class ZeroedMemory {
public:
    explicit ZeroedMemory(std::size_t bytes);
    ~ZeroedMemory();
    ZeroedMemory(const ZeroedMemory&) = delete;
    ZeroedMemory& operator=(const ZeroedMemory&) = delete;

    void* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
    // The length of the POSIX mapping; Windows' allocation needs none.
    [[maybe_unused]] std::size_t mapped_ = 0;
};

} // namespace korvath::platform
