#pragma once

#include "platform/FileManager.h"
#include "platform/LoginItemService.h"
#include "smartdelete/SmartDeleteServiceManaging.h"

#include <QUrl>

#include <memory>

// The Smart Delete helper's login item, over the platform's login-item service. It keeps
// no state of its own: every status read asks the platform and the file system again.
class SmartDeleteLoginItemService : public SmartDeleteServiceManaging {
public:
    // `bundleURL` is the main application bundle, which holds the helper bundle in
    // "Contents/Library/LoginItems".
    SmartDeleteLoginItemService(const QString &identifier, QUrl bundleURL,
                                std::shared_ptr<FileManager> fileManager);

    SmartDeleteServiceStatus status() const override;

    // Throws SmartDeleteLoginItemError without asking the platform when the helper bundle
    // is missing, or when the main bundle runs from a transient place and the item is
    // not enabled; otherwise asks the platform, whose error is thrown unchanged.
    void registerService() override;

    // Asks the platform, whose error is thrown unchanged.
    void unregisterService() override;

private:
    bool helperExists() const;

    LoginItemService m_service;
    QUrl m_bundleURL;
    std::shared_ptr<FileManager> m_fileManager;
};
