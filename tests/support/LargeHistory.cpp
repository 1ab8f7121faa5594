/*
 * Builds the text of a large history file for tests. It encodes one 200-item session once, then
 * appends copies of that text to a JSON array until the array reaches the requested size. Each
 * copy gets a fresh session identity by replacing text, so the encoder runs only once however
 * large the result.
 */
#include "LargeHistory.h"

#include "SampleRecords.h"
#include "store/JsonCoding.h"

namespace {

constexpr int itemsPerSession = 200;

CleanupSession sessionOf200Items()
{
    const QString library = QStringLiteral("/Users/me/Library/");
    const QString trash = QStringLiteral("/Users/me/.Trash/");
    QList<CleanupHistoryItem> items;
    for (int i = 0; i < itemsPerSession; ++i) {
        const QString name = QStringLiteral("com.vendor.Application%1 Helper Data").arg(i);
        const FileCandidate candidate = SampleRecords::candidate(library + QStringLiteral("Caches/") + name, 4096 * i);
        items.append(CleanupHistoryItem(QUuid::createUuid(), candidate, candidate.url(),
                                        QUrl::fromLocalFile(trash + name), CleanupItemStatus::movedToTrash,
                                        std::nullopt));
    }
    return CleanupSession(QUuid::createUuid(), SampleRecords::app(), SampleRecords::date("2026-03-02T10:00:00Z"),
                          SampleRecords::date("2026-03-02T10:00:05Z"), items);
}

} // namespace

QByteArray largeHistoryDocument(qsizetype minimumBytes)
{
    const CleanupSession session = sessionOf200Items();
    // The session's identity as it is written in the encoded text; each copy swaps this text for a
    // new identity.
    const QByteArray id = JsonCoding::uuidText(session.id()).toLatin1();
    const QByteArray text = JsonCoding::document(JsonCoding::encode(session)).trimmed();
    QByteArray document("[\n");
    // The final copy can run past minimumBytes by up to one session text plus its separator, and
    // the closing bracket follows. Reserving two session texts beyond the target covers both, so
    // the appends below need no further growth.
    document.reserve(minimumBytes + 2 * text.size());
    while (document.size() < minimumBytes) {
        // A size of 2 means only "[\n" is written, so the first session gets no leading comma.
        // With minimumBytes of 2 or less the loop never runs and the result is an empty array.
        if (document.size() > 2)
            document.append(",\n");
        QByteArray copy = text;
        document.append(copy.replace(id, JsonCoding::uuidText(QUuid::createUuid()).toLatin1()));
    }
    document.append("\n]\n");
    return document;
}
