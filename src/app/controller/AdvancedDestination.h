#pragma once

#include "model/RawValue.h"

#include <QObject>

// The tab of the secondary sheet; the raw texts are the tab titles.
// Declared in a namespace with meta-object information so that views compare cases by name.
namespace AdvancedDestinations {
Q_NAMESPACE
enum class AdvancedDestination { leftovers, inventory, history, settings };
Q_ENUM_NS(AdvancedDestination)
} // namespace AdvancedDestinations
using AdvancedDestination = AdvancedDestinations::AdvancedDestination;

template <>
struct RawValueTable<AdvancedDestination> {
    static constexpr std::array<std::pair<AdvancedDestination, std::string_view>, 4> cases{{
        {AdvancedDestination::leftovers, "Leftovers"},
        {AdvancedDestination::inventory, "Inventory"},
        {AdvancedDestination::history, "History"},
        {AdvancedDestination::settings, "Settings"},
    }};
};
