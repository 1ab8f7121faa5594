#pragma once

#include "model/RawValue.h"

// The tab of the secondary sheet; the raw texts are the tab titles.
enum class AdvancedDestination { leftovers, inventory, history, settings };

template <>
struct RawValueTable<AdvancedDestination> {
    static constexpr std::array<std::pair<AdvancedDestination, std::string_view>, 4> cases{{
        {AdvancedDestination::leftovers, "Leftovers"},
        {AdvancedDestination::inventory, "Inventory"},
        {AdvancedDestination::history, "History"},
        {AdvancedDestination::settings, "Settings"},
    }};
};
