/*
 * Builds Smart Delete events, either filling an absent name and identifier from the bundle on disk
 * or, for stored records, taking every field as given. Equality and hashing cover the same five
 * fields.
 */
#include "smartdelete/SmartDeleteEvent.h"

#include "model/FileCandidate.h"
#include "model/RecordHash.h"
#include "platform/Bundle.h"
#include "platform/UrlPath.h"

using RecordHash::equal;

namespace {

// The last path component without its extension ("Some Tool.app" gives "Some Tool").
QString nameWithoutExtension(const QUrl &url)
{
    return UrlPath::deletingPathExtension(
        UrlPath::lastPathComponent(FileCandidate::standardizedPath(url)));
}

std::optional<QString> identifierOfBundle(const QUrl &url)
{
    // An absent result from the bundle is kept as absent; nothing else is tried.
    return Bundle(FileCandidate::standardizedPath(url)).bundleIdentifier();
}

} // namespace

// The fallbacks read m_appURL after it has been moved in. This works because members initialize in
// declaration order, and m_appURL is declared before m_displayName and m_bundleIdentifier.
SmartDeleteEvent::SmartDeleteEvent(QUuid id, QUrl appURL, std::optional<QString> displayName,
                                   std::optional<QString> bundleIdentifier, QDateTime detectedAt)
    : m_id(id),
      m_appURL(std::move(appURL)),
      m_displayName(displayName ? std::move(*displayName) : nameWithoutExtension(m_appURL)),
      m_bundleIdentifier(bundleIdentifier ? std::move(bundleIdentifier) : identifierOfBundle(m_appURL)),
      m_detectedAt(std::move(detectedAt))
{
}

// The StoredFields tag keeps this overload apart from the public constructor, so no fallback reads
// the bundle for a stored event.
SmartDeleteEvent::SmartDeleteEvent(StoredFields, QUuid id, QUrl appURL, QString displayName,
                                   std::optional<QString> bundleIdentifier, QDateTime detectedAt)
    : m_id(id),
      m_appURL(std::move(appURL)),
      m_displayName(std::move(displayName)),
      m_bundleIdentifier(std::move(bundleIdentifier)),
      m_detectedAt(std::move(detectedAt))
{
}

SmartDeleteEvent SmartDeleteEvent::withStoredFields(QUuid id, QUrl appURL, QString displayName,
                                                    std::optional<QString> bundleIdentifier,
                                                    QDateTime detectedAt)
{
    return SmartDeleteEvent(StoredFields{}, id, std::move(appURL), std::move(displayName),
                            std::move(bundleIdentifier), std::move(detectedAt));
}

// Every field but the id is compared through RecordHash::equal; qHash below combines the same five
// fields in the same order.
bool operator==(const SmartDeleteEvent &a, const SmartDeleteEvent &b)
{
    return a.m_id == b.m_id && equal(a.m_appURL, b.m_appURL)
        && equal(a.m_displayName, b.m_displayName)
        && equal(a.m_bundleIdentifier, b.m_bundleIdentifier)
        && equal(a.m_detectedAt, b.m_detectedAt);
}

size_t qHash(const SmartDeleteEvent &event, size_t seed)
{
    return RecordHash::fields(seed, event.id(), event.appURL(), event.displayName(),
                              event.bundleIdentifier(), event.detectedAt());
}
