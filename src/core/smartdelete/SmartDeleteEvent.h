#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// An application bundle seen arriving in the Trash: what the helper program hands to the
// main program. Identified by its id; equal when all five fields are equal.
class SmartDeleteEvent {
public:
    // A missing display name becomes the bundle's file name without its extension; a
    // missing identifier is read from the bundle at appURL and stays absent when the
    // bundle cannot be opened or names none.
    SmartDeleteEvent(QUuid id, QUrl appURL, std::optional<QString> displayName,
                     std::optional<QString> bundleIdentifier, QDateTime detectedAt);

    // Takes every field as given (reading the stored file).
    static SmartDeleteEvent withStoredFields(QUuid id, QUrl appURL, QString displayName,
                                             std::optional<QString> bundleIdentifier,
                                             QDateTime detectedAt);

    const QUuid &id() const { return m_id; }
    const QUrl &appURL() const { return m_appURL; }
    const QString &displayName() const { return m_displayName; }
    const std::optional<QString> &bundleIdentifier() const { return m_bundleIdentifier; }
    const QDateTime &detectedAt() const { return m_detectedAt; }

    friend bool operator==(const SmartDeleteEvent &a, const SmartDeleteEvent &b);

private:
    struct StoredFields {};
    SmartDeleteEvent(StoredFields, QUuid id, QUrl appURL, QString displayName,
                     std::optional<QString> bundleIdentifier, QDateTime detectedAt);

    QUuid m_id;
    QUrl m_appURL;
    QString m_displayName;
    std::optional<QString> m_bundleIdentifier;
    QDateTime m_detectedAt;
};

size_t qHash(const SmartDeleteEvent &event, size_t seed = 0);
