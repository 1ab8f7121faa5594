#include "views/ViewFormatting.h"

#include "formatting/KorvaneFormatting.h"

#include <QDateTime>

QString ViewFormatting::bytes(qint64 count)
{
    return KorvaneFormatting::bytes(count);
}

QString ViewFormatting::shortDate(const QVariant &date)
{
    if (date.metaType() != QMetaType::fromType<QDateTime>())
        return KorvaneFormatting::shortDate(std::nullopt);
    return KorvaneFormatting::shortDate(date.toDateTime());
}
