/*
 * Builds application records and gives them the forms their views read, the copy-with-one-change
 * helpers, and field-by-field equality and hashing. Records have no setters, so withSizeBytes and
 * withLastModified are the only way to change one: each returns a changed copy and leaves the
 * original as it was. operator== reads the private members as a friend, while qHash reads the same
 * fields through the public accessors. Both name every field in the same order, so a field added
 * to the class must be added to both.
 */
#include "model/AppRecord.h"

#include "model/QmlValues.h"
#include "model/RawValue.h"
#include "model/RecordHash.h"

AppRecord::AppRecord(QString name, QUrl url, std::optional<QString> bundleIdentifier,
                     std::optional<QString> executableName, std::optional<QString> teamIdentifier,
                     std::optional<QString> version, std::optional<QString> shortVersion,
                     qint64 sizeBytes, std::optional<QDateTime> lastModified,
                     QStringList architectures, AppSource source, bool hasOfficialUninstaller,
                     bool isSystemApp, bool isHomebrewCask)
    : m_name(std::move(name)),
      m_url(std::move(url)),
      m_bundleIdentifier(std::move(bundleIdentifier)),
      m_executableName(std::move(executableName)),
      m_teamIdentifier(std::move(teamIdentifier)),
      m_version(std::move(version)),
      m_shortVersion(std::move(shortVersion)),
      m_sizeBytes(sizeBytes),
      m_lastModified(std::move(lastModified)),
      m_architectures(std::move(architectures)),
      m_source(source),
      m_hasOfficialUninstaller(hasOfficialUninstaller),
      m_isSystemApp(isSystemApp),
      m_isHomebrewCask(isHomebrewCask)
{
}

QString AppRecord::id() const
{
    return m_bundleIdentifier ? *m_bundleIdentifier : m_url.path();
}

QVariant AppRecord::bundleIdentifierValue() const { return QmlValues::optional(m_bundleIdentifier); }
QVariant AppRecord::versionValue() const { return QmlValues::optional(m_version); }
QVariant AppRecord::shortVersionValue() const { return QmlValues::optional(m_shortVersion); }
QVariant AppRecord::lastModifiedValue() const { return QmlValues::optional(m_lastModified); }
QString AppRecord::sourceText() const { return rawValue(m_source); }

AppRecord AppRecord::withSizeBytes(qint64 sizeBytes) const
{
    // The whole record is copied, so every other field, including what id() is built from, stays
    // as it was.
    AppRecord copy = *this;
    copy.m_sizeBytes = sizeBytes;
    return copy;
}

AppRecord AppRecord::withLastModified(std::optional<QDateTime> lastModified) const
{
    AppRecord copy = *this;
    copy.m_lastModified = std::move(lastModified);
    return copy;
}

bool operator==(const AppRecord &a, const AppRecord &b)
{
    using RecordHash::equal;
    // Size and modification date take part, so a record enriched through withSizeBytes or
    // withLastModified with a new value no longer compares equal to the one it came from.
    return equal(a.m_name, b.m_name) && equal(a.m_url, b.m_url)
        && equal(a.m_bundleIdentifier, b.m_bundleIdentifier)
        && equal(a.m_executableName, b.m_executableName)
        && equal(a.m_teamIdentifier, b.m_teamIdentifier) && equal(a.m_version, b.m_version)
        && equal(a.m_shortVersion, b.m_shortVersion) && a.m_sizeBytes == b.m_sizeBytes
        && equal(a.m_lastModified, b.m_lastModified)
        && equal(a.m_architectures, b.m_architectures) && a.m_source == b.m_source
        && a.m_hasOfficialUninstaller == b.m_hasOfficialUninstaller
        && a.m_isSystemApp == b.m_isSystemApp && a.m_isHomebrewCask == b.m_isHomebrewCask;
}

size_t qHash(const AppRecord &app, size_t seed)
{
    // The same fourteen fields as operator==, in the same order; the two lists must be kept in
    // step.
    return RecordHash::fields(seed, app.name(), app.url(), app.bundleIdentifier(),
                              app.executableName(), app.teamIdentifier(), app.version(),
                              app.shortVersion(), app.sizeBytes(), app.lastModified(),
                              app.architectures(), app.source(), app.hasOfficialUninstaller(),
                              app.isSystemApp(), app.isHomebrewCask());
}
