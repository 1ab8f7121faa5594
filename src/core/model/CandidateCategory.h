#pragma once

#include "model/RawValue.h"

// The kind of leftover a candidate is. The raw texts are the display texts and the
// first sort key of candidates, so they must stay exactly these.
enum class CandidateCategory {
    appBundle,
    preferences,
    caches,
    containers,
    groupContainers,
    launchItems,
    receipts,
    logs,
    savedState,
    crashReports,
    plugins,
    supportFiles,
    homebrew,
    sharedReview,
};

template <>
struct RawValueTable<CandidateCategory> {
    static constexpr std::array<std::pair<CandidateCategory, std::string_view>, 14> cases{{
        {CandidateCategory::appBundle, "App Bundle"},
        {CandidateCategory::preferences, "Preferences"},
        {CandidateCategory::caches, "Caches"},
        {CandidateCategory::containers, "Containers"},
        {CandidateCategory::groupContainers, "Group Containers"},
        {CandidateCategory::launchItems, "Launch Items"},
        {CandidateCategory::receipts, "Receipts"},
        {CandidateCategory::logs, "Logs"},
        {CandidateCategory::savedState, "Saved State"},
        {CandidateCategory::crashReports, "Crash Reports"},
        {CandidateCategory::plugins, "Plug-ins"},
        {CandidateCategory::supportFiles, "Support Files"},
        {CandidateCategory::homebrew, "Homebrew"},
        {CandidateCategory::sharedReview, "Shared/Review"},
    }};
};
