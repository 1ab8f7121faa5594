#pragma once

#include "model/RawValue.h"

// The guess whether the program may read the user's protected folders.
enum class FullDiskAccessStatus { likelyGranted, likelyDenied, unknown };

template <>
struct RawValueTable<FullDiskAccessStatus> {
    static constexpr std::array<std::pair<FullDiskAccessStatus, std::string_view>, 3> cases{{
        {FullDiskAccessStatus::likelyGranted, "likelyGranted"},
        {FullDiskAccessStatus::likelyDenied, "likelyDenied"},
        {FullDiskAccessStatus::unknown, "unknown"},
    }};
};
