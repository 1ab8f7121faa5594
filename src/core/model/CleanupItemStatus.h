#pragma once

#include "model/RawValue.h"

// The outcome of one candidate in a cleanup run; raw texts are the case names.
enum class CleanupItemStatus { movedToTrash, emptiedToTrash, skippedBlocked, skippedMissing, failed };

template <>
struct RawValueTable<CleanupItemStatus> {
    static constexpr std::array<std::pair<CleanupItemStatus, std::string_view>, 5> cases{{
        {CleanupItemStatus::movedToTrash, "movedToTrash"},
        {CleanupItemStatus::emptiedToTrash, "emptiedToTrash"},
        {CleanupItemStatus::skippedBlocked, "skippedBlocked"},
        {CleanupItemStatus::skippedMissing, "skippedMissing"},
        {CleanupItemStatus::failed, "failed"},
    }};
};
