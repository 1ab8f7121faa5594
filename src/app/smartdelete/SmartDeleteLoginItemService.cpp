/*
 * Wraps the platform login-item service for the helper bundle inside the main bundle. Before
 * registering, it checks on disk that the helper bundle is a directory. It reports the status the
 * user sees from three inputs: the platform status, whether the helper is present and where the
 * app was launched from.
 */
#include "smartdelete/SmartDeleteLoginItemService.h"

#include "smartdelete/SmartDeleteLoginItemError.h"

namespace {

QString helperBundlePath(const QUrl &bundleURL)
{
    // The platform service at construction and every presence check use this same path.
    return bundleURL.toLocalFile()
        + QStringLiteral("/Contents/Library/LoginItems/KorvaneSmartDeleteHelper.app");
}

} // namespace

SmartDeleteLoginItemService::SmartDeleteLoginItemService(const QString &identifier,
                                                         QUrl bundleURL,
                                                         std::shared_ptr<FileManager> fileManager)
    : m_service(identifier, helperBundlePath(bundleURL), fileManager),
      m_bundleURL(std::move(bundleURL)),
      m_fileManager(std::move(fileManager))
{
}

SmartDeleteServiceStatus SmartDeleteLoginItemService::status() const
{
    return SmartDeleteServiceStatus::resolved(m_service.status(), helperExists(), m_bundleURL);
}

void SmartDeleteLoginItemService::registerService()
{
    const qint64 platformStatus = m_service.status();
    if (!helperExists())
        throw SmartDeleteLoginItemError::unavailable(SmartDeleteServiceStatus::notFound);
    // An item that is already enabled goes to the platform even from a transient place, matching
    // resolved(), which reports enabled before it reports needsInstall.
    if (platformStatus != LoginItemService::enabled
        && SmartDeleteServiceStatus::isTransientLaunchLocation(m_bundleURL))
        throw SmartDeleteLoginItemError::unavailable(SmartDeleteServiceStatus::needsInstall);
    m_service.registerItem();
}

void SmartDeleteLoginItemService::unregisterService()
{
    m_service.unregisterItem();
}

bool SmartDeleteLoginItemService::helperExists() const
{
    bool isDirectory = false;
    // A plain file at the helper's path counts as missing.
    return m_fileManager->fileExists(helperBundlePath(m_bundleURL), &isDirectory) && isDirectory;
}
