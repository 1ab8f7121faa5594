#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The stored date form: ISO-8601 internet date-time in UTC with whole seconds and "Z"
// ("2026-03-01T09:30:00Z"). Fractions of a second are dropped when writing.
namespace JsonDates {

QString format(const QDateTime &date);
std::optional<QDateTime> parse(const QString &text);

} // namespace JsonDates
