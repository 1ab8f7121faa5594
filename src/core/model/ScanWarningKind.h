/*
 * Defines the four kinds of scan warning and their raw texts, which rawValue and fromRawValue find
 * by a linear search of the table.
 */
#pragma once

#include "model/RawValue.h"

// The kind of a scan warning; raw texts are the case names.
enum class ScanWarningKind {
    systemAppBlocked,
    officialUninstallerAvailable,
    fullDiskAccessMayBeNeeded,
    homebrewCaskDetected,
};

template <>
struct RawValueTable<ScanWarningKind> {
    // The array size must equal the number of entries, and the entries follow declaration order,
    // so allCases lists the kinds as declared.
    static constexpr std::array<std::pair<ScanWarningKind, std::string_view>, 4> cases{{
        {ScanWarningKind::systemAppBlocked, "systemAppBlocked"},
        {ScanWarningKind::officialUninstallerAvailable, "officialUninstallerAvailable"},
        {ScanWarningKind::fullDiskAccessMayBeNeeded, "fullDiskAccessMayBeNeeded"},
        {ScanWarningKind::homebrewCaskDetected, "homebrewCaskDetected"},
    }};
};
