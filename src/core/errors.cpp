/*
 * Builds the error text around a refused progress value.
 */
#include "core/errors.h"

#include <string>

namespace korvath::core {

// The range is not checked here; the thrower does that.
ProgressRangeError::ProgressRangeError(std::int64_t value)
    : Error("Wartość " + std::to_string(value) +
            " jest poza zakresem paska postępu (najmniejsza dozwolona: 0).") {}

} // namespace korvath::core
