/*
 * Builds fixed sample records for tests. Every field is a constant except the identities, which
 * come from QUuid::createUuid and so differ on each call. Dates are parsed from ISO text and
 * converted to UTC, so they do not depend on the machine's time zone. sessionWithEveryStatus
 * combines the other builders into one session of five items, each with a different status.
 */
#include "SampleRecords.h"

namespace SampleRecords {

QDateTime date(const char *isoUtc)
{
    return QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODate).toUTC();
}

AppRecord app(const QString &path, std::optional<QString> bundleIdentifier)
{
    return AppRecord(QStringLiteral("Foo"), QUrl::fromLocalFile(path), std::move(bundleIdentifier),
                     QStringLiteral("Foo"), QStringLiteral("TEAM123456"), QStringLiteral("42"),
                     QStringLiteral("1.2.3"), 123456789012LL, date("2026-03-01T09:30:00Z"),
                     {QStringLiteral("arm64"), QStringLiteral("x86_64")}, AppSource::directDownload,
                     true, false, false);
}

// Only the name, the location and an unknown source are set; the size is 0 and all three flags are
// false.
AppRecord bareApp(const QString &path)
{
    return AppRecord(QStringLiteral("Bare"), QUrl::fromLocalFile(path), std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt, {},
                     AppSource::unknown, false, false, false);
}

FileCandidate candidate(const QString &path, qint64 sizeBytes, CandidateCategory category,
                        Confidence confidence)
{
    // Every candidate carries the same evidence and modification date, and both flags are false,
    // so candidates differ only in path, size, category and confidence.
    return FileCandidate(QUrl::fromLocalFile(path), category, confidence,
                         Evidence(QStringLiteral("Scanner"), QStringLiteral("Matched bundle identifier."),
                                  QStringLiteral("com.foo.Foo")),
                         sizeBytes, date("2026-02-01T08:00:00Z"), false, false);
}

CleanupHistoryItem item(const FileCandidate &candidate, CleanupItemStatus status,
                        std::optional<QString> errorMessage)
{
    // Only movedToTrash gets a Trash location, built from the file name alone. For example,
    // .../Caches/com.foo.Foo becomes /Users/me/.Trash/com.foo.Foo. Every other status,
    // emptiedToTrash included, keeps none.
    std::optional<QUrl> trashed;
    if (status == CleanupItemStatus::movedToTrash)
        trashed = QUrl::fromLocalFile(QStringLiteral("/Users/me/.Trash/") + candidate.url().fileName());
    return CleanupHistoryItem(QUuid::createUuid(), candidate, candidate.url(), trashed, status,
                              std::move(errorMessage));
}

CleanupSession sessionWithEveryStatus()
{
    const QString lib = QStringLiteral("/Users/me/Library/");
    return CleanupSession(
        QUuid::createUuid(), app(), date("2026-03-02T10:00:00Z"), date("2026-03-02T10:00:05Z"),
        {item(candidate(lib + "Caches/com.foo.Foo", 1000), CleanupItemStatus::movedToTrash),
         item(candidate(lib + "Containers/com.foo.Foo", 250, CandidateCategory::containers),
              CleanupItemStatus::emptiedToTrash, QStringLiteral("Container contents moved to Trash.")),
         item(candidate(lib + "Logs/Foo", 4096, CandidateCategory::logs), CleanupItemStatus::failed,
              QStringLiteral("“Foo” couldn’t be moved: Operation not permitted.")),
         item(candidate(QStringLiteral("/System/Library/Foo"), 10), CleanupItemStatus::skippedBlocked),
         item(candidate(lib + "Preferences/com.foo.Foo.plist", 20, CandidateCategory::preferences),
              CleanupItemStatus::skippedMissing)});
}

} // namespace SampleRecords
