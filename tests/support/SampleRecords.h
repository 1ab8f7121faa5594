#pragma once

#include "model/CleanupSession.h"

// Small, fully populated records for tests.
namespace SampleRecords {

QDateTime date(const char *isoUtc);
AppRecord app(const QString &path = QStringLiteral("/Applications/Foo.app"),
              std::optional<QString> bundleIdentifier = QStringLiteral("com.foo.Foo"));
// An application record with every optional field absent.
AppRecord bareApp(const QString &path = QStringLiteral("/Applications/Bare.app"));
FileCandidate candidate(const QString &path, qint64 sizeBytes = 4096,
                        CandidateCategory category = CandidateCategory::caches,
                        Confidence confidence = Confidence::high);
CleanupHistoryItem item(const FileCandidate &candidate, CleanupItemStatus status,
                        std::optional<QString> errorMessage = std::nullopt);
// A session with one item of every status.
CleanupSession sessionWithEveryStatus();

} // namespace SampleRecords
