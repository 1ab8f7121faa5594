#pragma once

#include "model/RawValue.h"

// How sure a match is. The underlying values are the ranks, so the built-in comparison
// operators give review < low < medium < high; the declaration order runs from high down.
enum class Confidence { high = 3, medium = 2, low = 1, review = 0 };

template <>
struct RawValueTable<Confidence> {
    static constexpr std::array<std::pair<Confidence, std::string_view>, 4> cases{{
        {Confidence::high, "High"},
        {Confidence::medium, "Medium"},
        {Confidence::low, "Low"},
        {Confidence::review, "Review"},
    }};
};
