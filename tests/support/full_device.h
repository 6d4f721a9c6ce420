// A full disk of the test's own: a character device node of the same device as /dev/full, made
// inside the test's temporary folder. Code under test that mistakes the device for a file can at
// worst replace this node, never the machine's /dev/full (the tests run as root in CI, where
// nothing else would stop it).
#pragma once

#if !defined(_WIN32)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace korvath::testing {

class FullDevice {
public:
    // Makes the node `name` in `folder`. Making a device node needs the right to (root, or
    // CAP_MKNOD) and a file system that allows devices; without them available() is false and
    // why_not() says why, for the test's skip message.
    explicit FullDevice(const std::filesystem::path& folder, const std::string& name = "full")
        : path_(folder / name) {
        struct stat machine_device {};
        if (::stat("/dev/full", &machine_device) != 0 || !S_ISCHR(machine_device.st_mode)) {
            why_not_ = "this system has no /dev/full to copy";
            return;
        }
        device_ = machine_device.st_rdev;
        if (::mknod(path_.c_str(), S_IFCHR | 0666, device_) != 0) {
            why_not_ = "cannot make a full-disk device node of the test's own (" +
                       std::string(std::strerror(errno)) +
                       "): run the tests as root, on a file system that allows devices";
            return;
        }
        // The node is of use only if it is the device: a file system mounted "nodev" refuses
        // to open it.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            why_not_ = "the temporary folder's file system does not open device nodes (" +
                       std::string(std::strerror(errno)) + ")";
            ::unlink(path_.c_str());
            return;
        }
        const bool full = ::write(fd, "x", 1) < 0 && errno == ENOSPC;
        ::close(fd);
        if (!full) {
            why_not_ = "the node made does not report a full disk";
            ::unlink(path_.c_str());
            return;
        }
        available_ = true;
    }
    ~FullDevice() {
        if (available_) {
            ::unlink(path_.c_str());
        }
    }
    FullDevice(const FullDevice&) = delete;
    FullDevice& operator=(const FullDevice&) = delete;

    bool available() const { return available_; }
    const std::string& why_not() const { return why_not_; }
    const std::filesystem::path& path() const { return path_; }
    // Whether the node is still the device, not something put in its place.
    bool still_device() const {
        struct stat now {};
        return ::lstat(path_.c_str(), &now) == 0 && S_ISCHR(now.st_mode) && now.st_rdev == device_;
    }

private:
    std::filesystem::path path_;
    dev_t device_ = 0;
    bool available_ = false;
    std::string why_not_;
};

} // namespace korvath::testing
#endif
