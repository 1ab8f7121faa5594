#include "DesktopUrlOpener.h"

#include <QDesktopServices>

// Valid URLs go to QDesktopServices; whether opening succeeded is ignored.
void DesktopUrlOpener::openURL(const QUrl &url)
{
    if (url.isValid())
        QDesktopServices::openUrl(url);
}
