/*
 * Declares the value type for one installed application, with the fields its views read and the
 * equality and hash used to compare and look up records. It has no setters, so it changes only
 * through the with* helpers, which return copies.
 */
#pragma once

#include "model/AppSource.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <optional>

// One installed application.
class AppRecord {
    // Every property is read-only. Optional fields reach the views as QVariant through the *Value
    // getters, and the executable name and team identifier are not exposed as properties at all.
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QUrl url READ url)
    Q_PROPERTY(QString path READ path)
    Q_PROPERTY(QVariant bundleIdentifier READ bundleIdentifierValue)
    Q_PROPERTY(QVariant version READ versionValue)
    Q_PROPERTY(QVariant shortVersion READ shortVersionValue)
    Q_PROPERTY(qint64 sizeBytes READ sizeBytes)
    Q_PROPERTY(QVariant lastModified READ lastModifiedValue)
    Q_PROPERTY(QStringList architectures READ architectures)
    Q_PROPERTY(QString source READ sourceText)
    Q_PROPERTY(bool hasOfficialUninstaller READ hasOfficialUninstaller)
    Q_PROPERTY(bool isSystemApp READ isSystemApp)
    Q_PROPERTY(bool isHomebrewCask READ isHomebrewCask)

public:
    // Takes every field as given, with nothing checked or derived here; sizeBytes and lastModified
    // can later be replaced in a copy through the with* helpers.
    AppRecord(QString name, QUrl url, std::optional<QString> bundleIdentifier,
              std::optional<QString> executableName, std::optional<QString> teamIdentifier,
              std::optional<QString> version, std::optional<QString> shortVersion, qint64 sizeBytes,
              std::optional<QDateTime> lastModified, QStringList architectures, AppSource source,
              bool hasOfficialUninstaller, bool isSystemApp, bool isHomebrewCask);

    // The bundle identifier when present (even when empty), else the bundle's path.
    QString id() const;

    // The getters return references into the record, so they stay valid only as long as the record
    // does.
    const QString &name() const { return m_name; }
    const QUrl &url() const { return m_url; }
    const std::optional<QString> &bundleIdentifier() const { return m_bundleIdentifier; }
    const std::optional<QString> &executableName() const { return m_executableName; }
    const std::optional<QString> &teamIdentifier() const { return m_teamIdentifier; }
    const std::optional<QString> &version() const { return m_version; }
    const std::optional<QString> &shortVersion() const { return m_shortVersion; }
    qint64 sizeBytes() const { return m_sizeBytes; }
    const std::optional<QDateTime> &lastModified() const { return m_lastModified; }
    const QStringList &architectures() const { return m_architectures; }
    AppSource source() const { return m_source; }
    bool hasOfficialUninstaller() const { return m_hasOfficialUninstaller; }
    bool isSystemApp() const { return m_isSystemApp; }
    bool isHomebrewCask() const { return m_isHomebrewCask; }

    // The forms the views read: the bundle's path, optionals as null, the source's raw text.
    QString path() const { return m_url.path(); }
    QVariant bundleIdentifierValue() const;
    QVariant versionValue() const;
    QVariant shortVersionValue() const;
    QVariant lastModifiedValue() const;
    QString sourceText() const;

    // The same record with another size (the inventory's enrichment).
    AppRecord withSizeBytes(qint64 sizeBytes) const;
    // The same record with another modification date.
    AppRecord withLastModified(std::optional<QDateTime> lastModified) const;

    // Compares every field, not just id(), so two records of the same application at different
    // sizes are unequal.
    friend bool operator==(const AppRecord &a, const AppRecord &b);

private:
    QString m_name;
    QUrl m_url;
    std::optional<QString> m_bundleIdentifier;
    std::optional<QString> m_executableName;
    std::optional<QString> m_teamIdentifier;
    std::optional<QString> m_version;
    std::optional<QString> m_shortVersion;
    // Has no default value; the constructor always sets it.
    qint64 m_sizeBytes;
    std::optional<QDateTime> m_lastModified;
    QStringList m_architectures;
    // Reaches the views only as its raw text, through sourceText.
    AppSource m_source;
    bool m_hasOfficialUninstaller;
    bool m_isSystemApp;
    bool m_isHomebrewCask;
};

// Hashes the same fields that operator== compares; the seed is 0 unless one is given.
size_t qHash(const AppRecord &app, size_t seed = 0);
