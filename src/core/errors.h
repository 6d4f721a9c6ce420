// The base of the program's error types, and the error of the core's contract with the window.
// Messages are Polish, UTF-8, and name what failed. The other error types are declared beside what
// raises them: the system's failures in platform/errors.h, the text rules' in text/.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace korvath::core {

// Base of every error that the error display shows.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A progress maximum below the minimum 0.
class ProgressRangeError : public Error {
public:
    explicit ProgressRangeError(std::int64_t value);
};

} // namespace korvath::core
