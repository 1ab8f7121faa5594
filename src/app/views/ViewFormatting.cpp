/*
 * Adapts QML values to the shared formatting functions, checking dates and shortcuts by their
 * variant type first.
 */
#include "views/ViewFormatting.h"

#include "formatting/KorvaneFormatting.h"

#include <QDateTime>
#include <QKeySequence>

QString ViewFormatting::bytes(qint64 count)
{
    return KorvaneFormatting::bytes(count);
}

QString ViewFormatting::shortDate(const QVariant &date)
{
    // Anything but a QDateTime, null and undefined included, counts as no date.
    if (date.metaType() != QMetaType::fromType<QDateTime>())
        return KorvaneFormatting::shortDate(std::nullopt);
    return KorvaneFormatting::shortDate(date.toDateTime());
}

QString ViewFormatting::shortcutText(const QVariant &shortcut)
{
    // A value that is not a key sequence is read through its text form.
    const QKeySequence sequence = shortcut.metaType() == QMetaType::fromType<QKeySequence>()
                                      ? shortcut.value<QKeySequence>()
                                      : QKeySequence(shortcut.toString());
    return sequence.toString(QKeySequence::NativeText);
}
