#pragma once

#include "model/RawValue.h"

#include <QObject>

// The guess whether the program may read the user's protected folders.
// Declared in a namespace with meta-object information so that views compare cases by name.
namespace FullDiskAccessStatuses {
Q_NAMESPACE
enum class FullDiskAccessStatus { likelyGranted, likelyDenied, unknown };
Q_ENUM_NS(FullDiskAccessStatus)
} // namespace FullDiskAccessStatuses
using FullDiskAccessStatus = FullDiskAccessStatuses::FullDiskAccessStatus;

template <>
struct RawValueTable<FullDiskAccessStatus> {
    static constexpr std::array<std::pair<FullDiskAccessStatus, std::string_view>, 3> cases{{
        {FullDiskAccessStatus::likelyGranted, "likelyGranted"},
        {FullDiskAccessStatus::likelyDenied, "likelyDenied"},
        {FullDiskAccessStatus::unknown, "unknown"},
    }};
};
