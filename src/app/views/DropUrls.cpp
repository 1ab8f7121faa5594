/*
 * Only the first URL counts; a file that comes after a web link is refused.
 */
#include "views/DropUrls.h"

bool DropUrls::startsWithFileURL(const QList<QUrl> &urls)
{
    return !urls.isEmpty() && urls.first().isLocalFile();
}

QVariant DropUrls::firstFileURL(const QList<QUrl> &urls)
{
    return startsWithFileURL(urls) ? QVariant(urls.first()) : QVariant::fromValue(nullptr);
}
