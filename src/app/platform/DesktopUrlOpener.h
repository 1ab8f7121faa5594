#pragma once

#include "platform/UrlOpening.h"

// Hands URLs to the desktop's handler for their scheme. An invalid URL is not passed on;
// whether a handler took the URL is not reported (with no handler nothing happens).
class DesktopUrlOpener : public UrlOpening {
public:
    void openURL(const QUrl &url) override;
};
