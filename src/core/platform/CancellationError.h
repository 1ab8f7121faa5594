#pragma once

#include <exception>

// Thrown by long synchronous work when its isCancelled predicate answers true.
class CancellationError : public std::exception {
public:
    const char *what() const noexcept override { return "The operation was canceled."; }
};
