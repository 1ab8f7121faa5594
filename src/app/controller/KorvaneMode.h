#pragma once

#include "model/RawValue.h"

// The screen of the main window.
enum class KorvaneMode { drop, apps, results, success, cleanupIssues };

template <>
struct RawValueTable<KorvaneMode> {
    static constexpr std::array<std::pair<KorvaneMode, std::string_view>, 5> cases{{
        {KorvaneMode::drop, "drop"},
        {KorvaneMode::apps, "apps"},
        {KorvaneMode::results, "results"},
        {KorvaneMode::success, "success"},
        {KorvaneMode::cleanupIssues, "cleanupIssues"},
    }};
};
