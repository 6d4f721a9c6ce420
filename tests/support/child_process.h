// Runs a piece of work in a forked child process and brings back what it reported, its exit status
// and its resource use: for limits that hold per process and for the peak memory of one case
// alone. POSIX only.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvath::testing {

struct ChildOutcome {
    bool started = false; // false: no pipe or no fork; nothing ran
    std::string report;   // what the work returned, or "ERROR: " and what it threw
    int status = 0;       // as waitpid gives it
    rusage usage{};

    bool exited_normally() const {
        return started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

// The child runs `work` and exits; the work's report reaches the parent through a pipe. An escaping
// exception gives the report "ERROR: " and its text, with exit status 3.
inline ChildOutcome run_in_child(const std::function<std::string()>& work) {
    ChildOutcome outcome;
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        return outcome;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return outcome;
    }
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::string report;
        int code = 0;
        try {
            report = work();
        } catch (const std::exception& error) {
            report = std::string("ERROR: ") + error.what();
            code = 3;
        }
        for (std::size_t done = 0; done < report.size();) {
            const ssize_t n = ::write(pipe_fds[1], report.data() + done, report.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        ::_exit(code);
    }
    ::close(pipe_fds[1]);
    char chunk[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;) {
        outcome.report.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    ::wait4(child, &outcome.status, 0, &outcome.usage);
    outcome.started = true;
    return outcome;
}

} // namespace korvath::testing
