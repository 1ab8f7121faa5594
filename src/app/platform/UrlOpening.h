#pragma once

#include <QUrl>

// Hands a URL to the desktop's handler for its scheme. Nothing is reported back.
class UrlOpening {
public:
    virtual ~UrlOpening() = default;
    virtual void openURL(const QUrl &url) = 0;
};
