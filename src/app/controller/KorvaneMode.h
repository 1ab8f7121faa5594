#pragma once

#include "model/RawValue.h"

#include <QObject>

// The screen of the main window.
// Declared in a namespace with meta-object information so that views compare cases by name.
namespace KorvaneModes {
Q_NAMESPACE
enum class KorvaneMode { drop, apps, results, success, cleanupIssues };
Q_ENUM_NS(KorvaneMode)
} // namespace KorvaneModes
using KorvaneMode = KorvaneModes::KorvaneMode;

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
