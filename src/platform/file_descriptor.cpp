// The parts of the file services that both systems share: the write loop and the writing of a
// device in place.
#include "platform/device.h"
#include "platform/errors.h"
#include "platform/file_io.h"
#include "platform/file_open.h"

namespace korvath::platform {

void write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
    while (!bytes.empty()) {
        bytes.remove_prefix(write_some(fd, bytes.data(), bytes.size(), path));
    }
}

void write_to_device(const std::filesystem::path& path, std::string_view bytes) {
    FileDescriptor file;
    try {
        file = open_output(path);
    } catch (const IoError& error) {
        throw FileCreateError(path, error.code());
    }
    write_all(file.get(), bytes, path);
    if (const int error = file.close(); error != 0) {
        throw IoError(error, path);
    }
}

} // namespace korvath::platform
