#pragma once

#include <QtGlobal>

#include <optional>

// How far a folder walk goes: the largest number of regular files it adds up, or no limit.
struct SizeCalculationOptions {
    constexpr explicit SizeCalculationOptions(std::optional<qint64> maxFileCount = std::nullopt)
        : maxFileCount(maxFileCount)
    {
    }

    std::optional<qint64> maxFileCount;

    static const SizeCalculationOptions full;    // every regular file
    static const SizeCalculationOptions bounded; // the first 40,000 regular files
};

inline constexpr SizeCalculationOptions SizeCalculationOptions::full{};
inline constexpr SizeCalculationOptions SizeCalculationOptions::bounded{40'000};
