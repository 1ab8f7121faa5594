#pragma once

#include "model/RawValue.h"

// Where an application came from; the raw texts are the display texts.
enum class AppSource { directDownload, appStore, homebrew, system, unknown };

template <>
struct RawValueTable<AppSource> {
    static constexpr std::array<std::pair<AppSource, std::string_view>, 5> cases{{
        {AppSource::directDownload, "Direct Download"},
        {AppSource::appStore, "Mac App Store"},
        {AppSource::homebrew, "Homebrew"},
        {AppSource::system, "System"},
        {AppSource::unknown, "Unknown"},
    }};
};
