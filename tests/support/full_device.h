// A full disk of the test's own: the device of /dev/full at a path inside the test's temporary
// folder. Code under test that mistakes the device for a file can at worst replace that path,
// never the machine's /dev/full (the tests run as root in CI, where nothing else would stop it).
#pragma once

#if !defined(_WIN32)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <fstream>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#endif

namespace korvath::testing {

class FullDevice {
public:
    // Puts the device at `folder`/`name`: a device node of its own where the process may make
    // one (root, or CAP_MKNOD); on Linux otherwise the machine's node mounted onto a file of the
    // folder, inside a private user and mount namespace. A mount point can be neither replaced
    // nor removed (EBUSY), and the mount is seen by this process alone. Where neither works,
    // available() is false and why_not() says why, for the test's skip message.
    explicit FullDevice(const std::filesystem::path& folder, const std::string& name = "full")
        : path_(folder / name) {
        struct stat machine_device {};
        if (::stat("/dev/full", &machine_device) != 0 || !S_ISCHR(machine_device.st_mode)) {
            why_not_ = "this system has no /dev/full";
            return;
        }
        device_ = machine_device.st_rdev;
        if (::mknod(path_.c_str(), S_IFCHR | 0666, device_) == 0) {
            made_ = Made::kNode;
        } else {
            why_not_ = "cannot make a full-disk device node of the test's own (" +
                       std::string(std::strerror(errno)) + ")";
#if defined(__linux__)
            if (mount_machine_device()) {
                made_ = Made::kMount;
            }
#endif
            if (made_ == Made::kNothing) {
                why_not_ += "; run the tests as root";
                return;
            }
        }
        // Of use only if it is the device: a file system mounted "nodev" refuses to open it.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            why_not_ = "the temporary folder's file system does not open devices (" +
                       std::string(std::strerror(errno)) + ")";
            remove();
            return;
        }
        const bool full = ::write(fd, "x", 1) < 0 && errno == ENOSPC;
        ::close(fd);
        if (!full) {
            why_not_ = "the device does not report a full disk";
            remove();
            return;
        }
        why_not_.clear();
    }
    ~FullDevice() {
        remove();
    }
    FullDevice(const FullDevice&) = delete;
    FullDevice& operator=(const FullDevice&) = delete;

    bool available() const {
        return made_ != Made::kNothing;
    }
    const std::string& why_not() const {
        return why_not_;
    }
    const std::filesystem::path& path() const {
        return path_;
    }
    // Whether the path still holds the device, not something put in its place.
    bool still_device() const {
        struct stat now {};
        return ::lstat(path_.c_str(), &now) == 0 && S_ISCHR(now.st_mode) && now.st_rdev == device_;
    }

private:
    enum class Made { kNothing, kNode, kMount };

    void remove() {
#if defined(__linux__)
        if (made_ == Made::kMount) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
#endif
        if (made_ != Made::kNothing) {
            ::unlink(path_.c_str());
        }
        made_ = Made::kNothing;
    }

#if defined(__linux__)
    bool mount_machine_device() {
        std::string reason;
        if (!enter_private_mounts(reason)) {
            why_not_ += "; no private mount namespace either (" + reason + ")";
            return false;
        }
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            why_not_ += "; cannot make the mount point (" + std::string(std::strerror(errno)) + ")";
            return false;
        }
        ::close(fd);
        if (::mount("/dev/full", path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            why_not_ += "; cannot mount the device (" + std::string(std::strerror(errno)) + ")";
            ::unlink(path_.c_str());
            return false;
        }
        return true;
    }

    // Moves the process, once, into a user and mount namespace of its own in which it keeps its
    // user and group ids. Of the capabilities it gains there, all but the one that mounts are
    // dropped again at once, so that file permissions still hold for the rest of the test. Only
    // a single-threaded process may do this (the kernel refuses others with EINVAL).
    static bool enter_private_mounts(std::string& reason) {
        static int state = 0; // 0 not tried, 1 entered, -1 refused
        static std::string refusal;
        if (state != 0) {
            reason = refusal;
            return state > 0;
        }
        state = -1;
        const auto fail = [&reason](const std::string& what) {
            refusal = what + ": " + std::strerror(errno);
            reason = refusal;
            return false;
        };
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return fail(errno == EINVAL ? "unshare, in a process of several threads" : "unshare");
        }
        const auto write_file = [](const char* file, const std::string& text) {
            std::ofstream out(file);
            out << text;
            out.close();
            return static_cast<bool>(out);
        };
        if (!write_file("/proc/self/setgroups", "deny") ||
            !write_file("/proc/self/uid_map",
                        std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !write_file("/proc/self/gid_map",
                        std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
            return fail("the id maps");
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return fail("private mounts");
        }
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        data[CAP_TO_INDEX(CAP_SYS_ADMIN)].effective = CAP_TO_MASK(CAP_SYS_ADMIN);
        data[CAP_TO_INDEX(CAP_SYS_ADMIN)].permitted = CAP_TO_MASK(CAP_SYS_ADMIN);
        if (::syscall(SYS_capset, &header, data) != 0) {
            return fail("dropping capabilities");
        }
        state = 1;
        refusal.clear();
        return true;
    }
#endif

    std::filesystem::path path_;
    dev_t device_ = 0;
    Made made_ = Made::kNothing;
    std::string why_not_;
};

} // namespace korvath::testing
#endif
