#include "platform/zeroed_memory.h"

#include <cstdlib>
#include <new>

namespace korvath::platform {

// Without huge pages: the C runtime's zeroed allocation.
ZeroedMemory::ZeroedMemory(std::size_t bytes) : data_(std::calloc(bytes, 1)), size_(bytes) {
    if (data_ == nullptr) {
        throw std::bad_alloc();
    }
}

ZeroedMemory::~ZeroedMemory() {
    std::free(data_);
}

} // namespace korvath::platform
