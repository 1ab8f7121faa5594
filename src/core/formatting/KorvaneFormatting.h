#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Size and date texts for the screens.
namespace KorvaneFormatting {

// The platform's file style: decimal units, "Zero KB", "1 byte", "999 bytes", "2 KB",
// "1.2 MB", "1.23 GB"; numbers in the user's locale.
QString bytes(qint64 count);

// Medium date with short time in the user's locale, from one shared formatter; "Never" for none.
QString shortDate(const std::optional<QDateTime> &date);

} // namespace KorvaneFormatting
