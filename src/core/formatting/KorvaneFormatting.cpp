#include "formatting/KorvaneFormatting.h"

#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <memory>
#include <mutex>

namespace KorvaneFormatting {

namespace {

struct Unit {
    const char *name;
    int fractionDigits;
};

// Kilobytes and up, each 1,000 times the one before.
constexpr std::array<Unit, 6> units{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};

QString number(double value, int fractionDigits)
{
    QString text = QLocale().toString(value, 'f', fractionDigits);
    if (fractionDigits > 0) {
        // Like the platform, no padding zeros: "1 MB", not "1.0 MB".
        const QString point = QLocale().decimalPoint();
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

} // namespace

QString bytes(qint64 count)
{
    if (count == 0)
        return QStringLiteral("Zero KB");
    const double magnitude = std::abs(double(count));
    const QString sign = count < 0 ? QStringLiteral("-") : QString();
    if (magnitude < 1000)
        return sign + number(magnitude, 0) + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));

    double scaled = magnitude / 1000;
    for (size_t i = 0; i < units.size(); ++i) {
        const double factor = std::pow(10.0, units[i].fractionDigits);
        const double rounded = std::round(scaled * factor) / factor;
        // A value that rounds up to 1,000 is shown in the next unit ("1 MB", not "1,000 KB").
        if (rounded < 1000 || i + 1 == units.size())
            return sign + number(rounded, units[i].fractionDigits) + QLatin1Char(' ')
                + QLatin1String(units[i].name);
        scaled /= 1000;
    }
    return {};
}

QString shortDate(const std::optional<QDateTime> &date)
{
    if (!date)
        return QStringLiteral("Never");
    // One formatter for the process, made on first use; ICU formatters are not safe for
    // concurrent use, so calls are serialised.
    static std::mutex mutex;
    static const std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort));
    const std::lock_guard lock(mutex);
    if (!formatter)
        return QLocale().toString(*date, QLocale::ShortFormat);
    icu::UnicodeString text;
    formatter->format(UDate(date->toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace KorvaneFormatting
