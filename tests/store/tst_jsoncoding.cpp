/*
 * Checks the JSON form of the store's records through JsonCoding: encoding to objects, writing to
 * text, parsing, and decoding with a JsonObjectReader that carries a key path prefix. Round trips
 * go through the written text. Other tests check that absent optionals are left out, that
 * top-level keys are written in ascending order, that identities are upper-case UUIDs and dates
 * are whole seconds in UTC. Strict decoding must throw JsonDecodingError naming the full key path
 * for every malformed value, including URLs whose escapes leave an unpaired surrogate.
 * JsonDates::parse accepts only the exact stored form.
 */
#include "KorvaneTestMain.h"
#include "SampleRecords.h"
#include "store/JsonCoding.h"
#include "store/JsonDates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

using namespace SampleRecords;

namespace {

// Encodes, writes the document text, parses it back and decodes with an empty key path prefix, so
// the comparison covers the text form and not just the object.
template <typename T, typename Decode>
T roundTrip(const T &record, Decode decode)
{
    const QByteArray text = JsonCoding::document(JsonCoding::encode(record));
    return decode(JsonObjectReader(JsonCoding::parse(text), QString()));
}

// The keys of the top-level object in the order they stand in the written text.
QStringList writtenKeys(const QByteArray &text)
{
    // Matches only keys indented by exactly four spaces, which in the written document are the
    // top-level ones; nested keys are indented further and do not match. Keys are letters only.
    static const QRegularExpression topKey(QStringLiteral("^    \"([A-Za-z]+)\":"),
                                           QRegularExpression::MultilineOption);
    QStringList keys;
    for (auto it = topKey.globalMatch(QString::fromUtf8(text)); it.hasNext();)
        keys.append(it.next().captured(1));
    return keys;
}

// A JSON string value as a file holding `literal` reads it, escapes decoded.
QJsonValue fileText(const QByteArray &literal)
{
    // Wrapping the literal in brackets lets a bare string literal be parsed as the first array
    // element, with its escapes decoded as they would be when read from a file.
    return JsonCoding::parse("[" + literal + "]").toArray().first();
}

QJsonObject candidateObject()
{
    return JsonCoding::encode(candidate("/Users/me/Library/Caches/Foo"));
}

} // namespace

class JsonCodingTest : public QObject {
    Q_OBJECT

private slots:
    void everyRecordRoundTrips();
    void absentOptionalsAreLeftOut();
    void keysAreWrittenInAscendingOrder_data();
    void keysAreWrittenInAscendingOrder();
    void identitiesAreUpperCaseAndReadInAnyCase();
    void datesDropFractionsOfASecond();
    void storedIdentityIsTakenAsIs();
    void strictFailuresNameTheKey_data();
    void strictFailuresNameTheKey();
    void unknownKeysAndNullOptionalsRead();
    void largeSizesStayIntegers();
    void datesReadOnlyInTheStoredForm_data();
    void datesReadOnlyInTheStoredForm();
    void originalUrlReadsApartFromTheCandidates();
    void pairedSurrogateEscapesReadBackAlike();
};

void JsonCodingTest::everyRecordRoundTrips()
{
    const CleanupSession session = sessionWithEveryStatus();
    QCOMPARE(roundTrip(session, JsonCoding::decodeCleanupSession), session);
    QCOMPARE(roundTrip(bareApp(), JsonCoding::decodeAppRecord), bareApp());
    // A path with a space, a percent sign and a non-ASCII letter must survive the URL encoding.
    QCOMPARE(roundTrip(app("/Applications/A b%c é.app"), JsonCoding::decodeAppRecord),
             app("/Applications/A b%c é.app"));

    // "/b/" keeps its trailing slash so that a folder URL must round-trip as well.
    const ScanResult result(app(), date("2026-03-01T10:00:00Z"), {candidate("/a"), candidate("/b/")},
                            {ScanWarning(QUuid::createUuid(), ScanWarningKind::homebrewCaskDetected, "w")});
    QCOMPARE(roundTrip(result, JsonCoding::decodeScanResult), result);
    const ScanRequest request(bareApp(), true);
    QCOMPARE(roundTrip(request, JsonCoding::decodeScanRequest), request);
    const OrphanGroup group("com.gone", {candidate("/x")});
    QCOMPARE(roundTrip(group, JsonCoding::decodeOrphanGroup), group);
    const HomebrewZapPlan plan("foo", {"brew", "uninstall", "--cask", "--zap", "foo"}, "careful");
    QCOMPARE(roundTrip(plan, JsonCoding::decodeHomebrewZapPlan), plan);
    KorvaneSettings settings;
    settings.smartDeleteEnabled = true;
    settings.ignoredBundleIDs = {"com.a", "com.b"};
    settings.ignoredPaths = {"/Applications/X.app"};
    QCOMPARE(roundTrip(settings, JsonCoding::decodeKorvaneSettings), settings);
}

void JsonCodingTest::absentOptionalsAreLeftOut()
{
    const QJsonObject bare = JsonCoding::encode(bareApp());
    // Each absent optional field is left out of the object entirely rather than written as null.
    for (const char *key : {"bundleIdentifier", "executableName", "teamIdentifier", "version",
                            "shortVersion", "lastModified"})
        QVERIFY2(!bare.contains(QLatin1String(key)), key);
    const QJsonObject item = JsonCoding::encode(SampleRecords::item(candidate("/a"), CleanupItemStatus::failed));
    QVERIFY(!item.contains("trashedURL"));
    QVERIFY(!item.contains("errorMessage"));
    // Decoding an object without these keys gives nullopt, not an empty string or an invalid URL.
    const CleanupHistoryItem back = JsonCoding::decodeCleanupHistoryItem(JsonObjectReader(item, {}));
    QCOMPARE(back.trashedURL(), std::nullopt);
    QCOMPARE(back.errorMessage(), std::nullopt);
}

void JsonCodingTest::keysAreWrittenInAscendingOrder_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<QStringList>("keys");
    // Each row pairs an encoded record with its top-level keys in ascending order; nested objects
    // such as evidence and candidate are not checked here.
    QTest::newRow("Evidence") << JsonCoding::encode(Evidence("s", "r", "m"))
                              << QStringList{"matchedValue", "reason", "source"};
    QTest::newRow("AppRecord") << JsonCoding::encode(app())
                               << QStringList{"architectures", "bundleIdentifier", "executableName",
                                              "hasOfficialUninstaller", "isHomebrewCask", "isSystemApp",
                                              "lastModified", "name", "shortVersion", "sizeBytes",
                                              "source", "teamIdentifier", "url", "version"};
    QTest::newRow("FileCandidate") << candidateObject()
                                   << QStringList{"category", "confidence", "evidence", "id", "isBlocked",
                                                  "lastModified", "requiresReview", "sizeBytes", "url"};
    QTest::newRow("CleanupHistoryItem")
        << JsonCoding::encode(item(candidate("/a"), CleanupItemStatus::movedToTrash, "m"))
        << QStringList{"candidate", "errorMessage", "id", "originalURL", "status", "trashedURL"};
    QTest::newRow("CleanupSession") << JsonCoding::encode(sessionWithEveryStatus())
                                    << QStringList{"app", "completedAt", "id", "items", "startedAt"};
    QTest::newRow("KorvaneSettings") << JsonCoding::encode(KorvaneSettings())
                                     << QStringList{"homebrewIntegrationEnabled", "ignoredBundleIDs",
                                                    "ignoredPaths", "smartDeleteEnabled", "telemetryEnabled"};
    QTest::newRow("ScanResult") << JsonCoding::encode(ScanResult(app(), date("2026-01-01T00:00:00Z"), {}, {}))
                                << QStringList{"app", "candidates", "generatedAt", "warnings"};
    QTest::newRow("OrphanGroup") << JsonCoding::encode(OrphanGroup("g", {}))
                                 << QStringList{"candidates", "displayName", "id"};
    QTest::newRow("HomebrewZapPlan") << JsonCoding::encode(HomebrewZapPlan("t", {"brew"}, "c"))
                                     << QStringList{"caveat", "command", "token"};
}

void JsonCodingTest::keysAreWrittenInAscendingOrder()
{
    QFETCH(QJsonObject, object);
    QFETCH(QStringList, keys);
    // The order is taken from the written text, because QJsonObject itself always iterates its
    // keys sorted.
    QCOMPARE(writtenKeys(JsonCoding::document(object)), keys);
}

void JsonCodingTest::identitiesAreUpperCaseAndReadInAnyCase()
{
    const CleanupSession session = sessionWithEveryStatus();
    QJsonObject object = JsonCoding::encode(session);
    const QString id = object.value("id").toString();
    // 36 characters is the hyphenated UUID form with no braces, written in upper case.
    QCOMPARE(id.size(), 36);
    QCOMPARE(id, id.toUpper());
    // A lower-case identity read from a file still decodes to the same UUID.
    object.insert("id", id.toLower());
    QCOMPARE(JsonCoding::decodeCleanupSession(JsonObjectReader(object, {})).id(), session.id());
}

void JsonCodingTest::datesDropFractionsOfASecond()
{
    // 123 ms past a whole second. Encoding writes the second with Z and no fraction, and the
    // decoded value ends in 000 ms.
    const QDateTime withFraction = QDateTime::fromMSecsSinceEpoch(1772357400123, Qt::UTC);
    const CleanupSession session(QUuid::createUuid(), app(), withFraction, withFraction, {});
    const QJsonObject object = JsonCoding::encode(session);
    QCOMPARE(object.value("startedAt").toString(), QStringLiteral("2026-03-01T09:30:00Z"));
    const CleanupSession back = JsonCoding::decodeCleanupSession(JsonObjectReader(object, {}));
    QCOMPARE(back.startedAt().toMSecsSinceEpoch(), 1772357400000);
}

void JsonCodingTest::storedIdentityIsTakenAsIs()
{
    QJsonObject object = candidateObject();
    // A candidate's stored id is kept verbatim, even when it differs from anything derived from
    // its URL.
    object.insert("id", "/stored/identity");
    QCOMPARE(JsonCoding::decodeFileCandidate(JsonObjectReader(object, {})).id(),
             QStringLiteral("/stored/identity"));
}

void JsonCodingTest::strictFailuresNameTheKey_data()
{
    QTest::addColumn<QJsonValue>("history");
    QTest::addColumn<QString>("keyPath");
    const QJsonObject good = JsonCoding::encode(sessionWithEveryStatus());
    // Puts one session with a damaged item after a good session, so the expected path begins [1]
    // and shows that the reader's prefix reaches the error. An undefined value means the key is
    // removed.
    auto withItem = [&](int index, const QString &key, const QJsonValue &value) {
        QJsonObject session = good;
        QJsonArray items = session.value("items").toArray();
        QJsonObject item = items[index].toObject();
        if (value.isUndefined())
            item.remove(key);
        else
            item.insert(key, value);
        items[index] = item;
        session.insert("items", items);
        return QJsonValue(QJsonArray{good, session});
    };
    // Damages the candidate of the first item in a single-session history, so the path begins [0].
    auto withCandidate = [&](const QString &key, const QJsonValue &value) {
        QJsonObject session = good;
        QJsonArray items = session.value("items").toArray();
        QJsonObject item = items[0].toObject();
        QJsonObject candidate = item.value("candidate").toObject();
        if (value.isUndefined())
            candidate.remove(key);
        else
            candidate.insert(key, value);
        item.insert("candidate", candidate);
        items[0] = item;
        session.insert("items", items);
        return QJsonValue(QJsonArray{session});
    };
    QTest::newRow("missing requiresReview") << withCandidate("requiresReview", QJsonValue::Undefined)
                                            << "[0].items[0].candidate.requiresReview";
    // A value that is not one of the category's stored forms must be rejected.
    QTest::newRow("case name as category") << withCandidate("category", "plugins")
                                           << "[0].items[0].candidate.category";
    QTest::newRow("null required key") << withCandidate("sizeBytes", QJsonValue::Null)
                                       << "[0].items[0].candidate.sizeBytes";
    // Sizes must be JSON integers: a fraction, a string and null are each refused.
    QTest::newRow("size with fraction") << withCandidate("sizeBytes", 1.5) << "[0].items[0].candidate.sizeBytes";
    QTest::newRow("size as text") << withCandidate("sizeBytes", "12") << "[0].items[0].candidate.sizeBytes";
    QTest::newRow("unknown status") << withItem(2, "status", "moved") << "[1].items[2].status";
    QTest::newRow("short identity") << withItem(1, "id", "1234") << "[1].items[1].id";
    // QUuid::toString wraps the UUID in braces, a form the decoder must reject.
    QTest::newRow("identity in braces") << withItem(0, "id", QUuid::createUuid().toString())
                                        << "[1].items[0].id";
    // As the file's escapes read: a lone surrogate would be written back as other text.
    QTest::newRow("URL with an unpaired high surrogate")
        << withCandidate("url", fileText(R"("file:///Users/me/Library/Caches/Foo\ud83d.txt")"))
        << "[0].items[0].candidate.url";
    QTest::newRow("URL with an unpaired low surrogate")
        << withItem(0, "trashedURL", fileText(R"("file:///Users/me/.Trash/\udc00Foo")"))
        << "[1].items[0].trashedURL";
}

void JsonCodingTest::strictFailuresNameTheKey()
{
    QFETCH(QJsonValue, history);
    QFETCH(QString, keyPath);
    const QJsonArray sessions = history.toArray();
    try {
        // Each session is decoded with a "[i]" prefix, as a history array would be, and the first
        // failure must throw.
        for (qsizetype i = 0; i < sessions.size(); ++i)
            JsonCoding::decodeCleanupSession(JsonObjectReader(sessions[i], QStringLiteral("[%1]").arg(i)));
        QFAIL("decoding must fail");
    } catch (const JsonDecodingError &error) {
        // The error's key path must match exactly, and its description must contain it so that a
        // logged message names the key.
        QCOMPARE(error.keyPath(), keyPath);
        QVERIFY2(error.localizedDescription().contains(keyPath), qPrintable(error.localizedDescription()));
    }
}

void JsonCodingTest::unknownKeysAndNullOptionalsRead()
{
    QJsonObject object = JsonCoding::encode(app());
    // An unknown key is ignored, and null on an optional key reads as absent.
    object.insert("somethingNew", 12);
    object.insert("version", QJsonValue::Null);
    const AppRecord back = JsonCoding::decodeAppRecord(JsonObjectReader(object, {}));
    QCOMPARE(back.version(), std::nullopt);
    QCOMPARE(back.name(), QStringLiteral("Foo"));
}

void JsonCodingTest::largeSizesStayIntegers()
{
    const FileCandidate big = candidate("/big", 9007199254740993LL); // 2^53 + 1
    // A double holds integers exactly only up to 2^53, so this value survives only if sizes are
    // written and read as integers.
    QCOMPARE(roundTrip(big, JsonCoding::decodeFileCandidate).sizeBytes(), 9007199254740993LL);
}

// The near miss of the unpaired surrogates above: a pair names one character, which
// is written back as its UTF-8 and reads back as the same URL.
void JsonCodingTest::pairedSurrogateEscapesReadBackAlike()
{
    QJsonObject object = candidateObject();
    object.insert("url", fileText(R"("file:///Users/me/Library/Caches/\ud83d\ude00.txt")"));
    const FileCandidate read = JsonCoding::decodeFileCandidate(JsonObjectReader(object, {}));
    // The escaped pair decodes to one character, and the local file path holds it as that single
    // character.
    QCOMPARE(read.url().toLocalFile(), QString::fromUtf8("/Users/me/Library/Caches/\U0001F600.txt"));
    QCOMPARE(roundTrip(read, JsonCoding::decodeFileCandidate).url(), read.url());
}

KORVANE_TEST_MAIN(JsonCodingTest)
#include "tst_jsoncoding.moc"

void JsonCodingTest::datesReadOnlyInTheStoredForm_data()
{
    // Rows with an invalid expected date must not parse: impossible calendar or clock fields, a
    // missing Z, an offset, a fraction, a space instead of T, a sign, a non-ASCII digit, and
    // trailing text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("date");
    const QDateTime none;
    QTest::newRow("stored form") << "2026-03-01T09:30:05Z" << QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5), Qt::UTC);
    QTest::newRow("leap day") << "2024-02-29T23:59:59Z" << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC);
    QTest::newRow("no leap day") << "2026-02-29T00:00:00Z" << none;
    QTest::newRow("hour 24") << "2026-03-01T24:00:00Z" << none;
    QTest::newRow("second 60") << "2026-03-01T09:30:60Z" << none;
    QTest::newRow("month 13") << "2026-13-01T09:30:00Z" << none;
    QTest::newRow("without Z") << "2026-03-01T09:30:00" << none;
    QTest::newRow("offset") << "2026-03-01T09:30:00+01:00" << none;
    QTest::newRow("fraction") << "2026-03-01T09:30:00.5Z" << none;
    QTest::newRow("space for T") << "2026-03-01 09:30:00Z" << none;
    QTest::newRow("sign in a field") << "2026-03-01T09:+3:00Z" << none;
    QTest::newRow("Arabic-Indic digit") << QString::fromUtf8("2026-03-01T09:30:0\u0665Z") << none;
    QTest::newRow("line break after") << "2026-03-01T09:30:00Z\n" << none;
}

void JsonCodingTest::datesReadOnlyInTheStoredForm()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, date);
    const std::optional<QDateTime> parsed = JsonDates::parse(text);
    // A parse must succeed exactly when a valid date is expected, and then give that date.
    QCOMPARE(parsed.has_value(), date.isValid());
    if (parsed)
        QCOMPARE(*parsed, date);
}

void JsonCodingTest::originalUrlReadsApartFromTheCandidates()
{
    // The original URL (" 2" appended) differs from the candidate's own URL, and the item must
    // still compare equal after decoding, so the two are stored apart.
    const CleanupHistoryItem moved(QUuid::createUuid(), candidate("/Users/me/Library/Caches/Foo"),
                                   QUrl::fromLocalFile("/Users/me/Library/Caches/Foo 2"), std::nullopt,
                                   CleanupItemStatus::failed, QStringLiteral("Gone."));
    QJsonObject object = JsonCoding::encode(moved);
    QCOMPARE(JsonCoding::decodeCleanupHistoryItem(JsonObjectReader(object, {})), moved);

    // A non-file URL in originalURL must be refused with a key path of just "originalURL", since
    // the reader's prefix is empty.
    object.insert("originalURL", "https://example.com/Foo");
    try {
        JsonCoding::decodeCleanupHistoryItem(JsonObjectReader(object, {}));
        QFAIL("decoding must fail");
    } catch (const JsonDecodingError &error) {
        QCOMPARE(error.keyPath(), QStringLiteral("originalURL"));
    }
}
