#include "platform/zeroed_memory.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace korvath::platform {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

ZeroedMemory::ZeroedMemory(std::size_t bytes) : size_(bytes) {
    // Whole huge pages, so the kernel can back all of the block with them.
    mapped_ = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = ::mmap(nullptr, mapped_ + kHugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        throw std::bad_alloc();
    }
    // Align to a huge page boundary and give back the slack on both sides.
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const auto aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) {
        ::munmap(block, aligned - start);
    }
    const auto tail = start + mapped_ + kHugePage - (aligned + mapped_);
    if (tail > 0) {
        ::munmap(reinterpret_cast<void*>(aligned + mapped_), tail);
    }
    data_ = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(data_, mapped_, MADV_HUGEPAGE); // advice only; ignored where unsupported
#endif
}

ZeroedMemory::~ZeroedMemory() {
    if (data_ != nullptr) {
        ::munmap(data_, mapped_);
    }
}

} // namespace korvath::platform
