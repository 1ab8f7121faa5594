/*
 * Maps the model types to JSON objects and back, with one encode overload and one decode function
 * per type. Nested types delegate to each other: a session encodes its app record and items, and
 * each item encodes its candidate and evidence. Optional fields are left out when absent and read
 * back through the reader's optional accessors, and enums go through rawValue and enumeration.
 * document and parse convert between a top-level value and indented bytes.
 */
#include "store/JsonCoding.h"

#include "store/JsonDates.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace JsonCoding {

namespace {

// Adds the key only when a value is present, so an absent field leaves no key rather than a null.
// convert is a plain function pointer, which is why the three adapters below exist.
template <typename T>
void insertOptional(QJsonObject &object, const QString &key, const std::optional<T> &value,
                    QJsonValue (*convert)(const T &))
{
    if (value)
        object.insert(key, convert(*value));
}

// Adapters with the exact signature insertOptional's pointer parameter takes.
QJsonValue textValue(const QString &text) { return text; }
QJsonValue dateValue(const QDateTime &date) { return JsonDates::format(date); }
QJsonValue urlValue(const QUrl &url) { return urlText(url); }

// Elements go through the encode overload for their type, in list order.
template <typename T>
QJsonArray encodeList(const QList<T> &list)
{
    QJsonArray array;
    for (const T &element : list)
        array.append(encode(element));
    return array;
}

QJsonArray encodeSet(const QSet<QString> &set)
{
    // QSet has no defined iteration order, so the texts are copied into a list before sorting.
    QStringList texts(set.cbegin(), set.cend());
    texts.sort(); // any order reads back; a sorted one keeps rewrites stable
    return QJsonArray::fromStringList(texts);
}

} // namespace

QString uuidText(const QUuid &id)
{
    // Drops the braces and upper-cases the hex digits; decoders read the text back through the
    // reader's uuid accessor.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString urlText(const QUrl &url)
{
    return QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded));
}

QJsonObject encode(const Evidence &evidence)
{
    return {{QStringLiteral("source"), evidence.source()},
            {QStringLiteral("reason"), evidence.reason()},
            {QStringLiteral("matchedValue"), evidence.matchedValue()}};
}

QJsonObject encode(const AppRecord &app)
{
    // The five optional fields are added below only when present; every key in this initializer is
    // always written.
    QJsonObject object{
        {QStringLiteral("name"), app.name()},
        {QStringLiteral("url"), urlText(app.url())},
        {QStringLiteral("sizeBytes"), app.sizeBytes()},
        {QStringLiteral("architectures"), QJsonArray::fromStringList(app.architectures())},
        {QStringLiteral("source"), rawValue(app.source())},
        {QStringLiteral("hasOfficialUninstaller"), app.hasOfficialUninstaller()},
        {QStringLiteral("isSystemApp"), app.isSystemApp()},
        {QStringLiteral("isHomebrewCask"), app.isHomebrewCask()},
    };
    insertOptional(object, QStringLiteral("bundleIdentifier"), app.bundleIdentifier(), textValue);
    insertOptional(object, QStringLiteral("executableName"), app.executableName(), textValue);
    insertOptional(object, QStringLiteral("teamIdentifier"), app.teamIdentifier(), textValue);
    insertOptional(object, QStringLiteral("version"), app.version(), textValue);
    insertOptional(object, QStringLiteral("shortVersion"), app.shortVersion(), textValue);
    insertOptional(object, QStringLiteral("lastModified"), app.lastModified(), dateValue);
    return object;
}

QJsonObject encode(const FileCandidate &candidate)
{
    // The id is written as its own text, not through uuidText, and decodeFileCandidate passes it
    // back through withStoredId.
    QJsonObject object{
        {QStringLiteral("id"), candidate.id()},
        {QStringLiteral("url"), urlText(candidate.url())},
        {QStringLiteral("category"), rawValue(candidate.category())},
        {QStringLiteral("confidence"), rawValue(candidate.confidence())},
        {QStringLiteral("evidence"), encode(candidate.evidence())},
        {QStringLiteral("sizeBytes"), candidate.sizeBytes()},
        {QStringLiteral("isBlocked"), candidate.isBlocked()},
        {QStringLiteral("requiresReview"), candidate.requiresReview()},
    };
    insertOptional(object, QStringLiteral("lastModified"), candidate.lastModified(), dateValue);
    return object;
}

QJsonObject encode(const ScanRequest &request)
{
    return {{QStringLiteral("app"), encode(request.app())},
            {QStringLiteral("includeLowConfidence"), request.includeLowConfidence()}};
}

QJsonObject encode(const ScanWarning &warning)
{
    return {{QStringLiteral("id"), uuidText(warning.id())},
            {QStringLiteral("kind"), rawValue(warning.kind())},
            {QStringLiteral("message"), warning.message()}};
}

QJsonObject encode(const ScanResult &result)
{
    // Candidates and warnings keep their list order; generatedAt uses the same date text as every
    // other date here.
    return {{QStringLiteral("app"), encode(result.app())},
            {QStringLiteral("generatedAt"), JsonDates::format(result.generatedAt())},
            {QStringLiteral("candidates"), encodeList(result.candidates())},
            {QStringLiteral("warnings"), encodeList(result.warnings())}};
}

QJsonObject encode(const OrphanGroup &group)
{
    return {{QStringLiteral("id"), group.id()},
            {QStringLiteral("displayName"), group.displayName()},
            {QStringLiteral("candidates"), encodeList(group.candidates())}};
}

QJsonObject encode(const HomebrewZapPlan &plan)
{
    return {{QStringLiteral("token"), plan.token()},
            {QStringLiteral("command"), QJsonArray::fromStringList(plan.command())},
            {QStringLiteral("caveat"), plan.caveat()}};
}

QJsonObject encode(const CleanupHistoryItem &item)
{
    QJsonObject object{
        {QStringLiteral("id"), uuidText(item.id())},
        {QStringLiteral("candidate"), encode(item.candidate())},
        {QStringLiteral("originalURL"), urlText(item.originalURL())},
        {QStringLiteral("status"), rawValue(item.status())},
    };
    // trashedURL is written only when present and is read back through optionalUrl.
    insertOptional(object, QStringLiteral("trashedURL"), item.trashedURL(), urlValue);
    insertOptional(object, QStringLiteral("errorMessage"), item.errorMessage(), textValue);
    return object;
}

QJsonObject encode(const CleanupSession &session)
{
    return {{QStringLiteral("id"), uuidText(session.id())},
            {QStringLiteral("app"), encode(session.app())},
            {QStringLiteral("startedAt"), JsonDates::format(session.startedAt())},
            {QStringLiteral("completedAt"), JsonDates::format(session.completedAt())},
            {QStringLiteral("items"), encodeList(session.items())}};
}

// The two sets go through encodeSet, so their arrays are sorted and a rewrite of unchanged
// settings gives the same bytes.
QJsonObject encode(const KorvaneSettings &settings)
{
    return {{QStringLiteral("smartDeleteEnabled"), settings.smartDeleteEnabled},
            {QStringLiteral("homebrewIntegrationEnabled"), settings.homebrewIntegrationEnabled},
            {QStringLiteral("telemetryEnabled"), settings.telemetryEnabled},
            {QStringLiteral("ignoredBundleIDs"), encodeSet(settings.ignoredBundleIDs)},
            {QStringLiteral("ignoredPaths"), encodeSet(settings.ignoredPaths)}};
}

// Each decoder reads keys in the order its constructor takes them, not in the order encode wrote
// them.
Evidence decodeEvidence(const JsonObjectReader &r)
{
    return Evidence(r.string(QStringLiteral("source")), r.string(QStringLiteral("reason")),
                    r.string(QStringLiteral("matchedValue")));
}

AppRecord decodeAppRecord(const JsonObjectReader &r)
{
    // Optional strings and lastModified may be missing from the object; the other keys are read
    // through the required accessors.
    return AppRecord(r.string(QStringLiteral("name")), r.url(QStringLiteral("url")),
                     r.optionalString(QStringLiteral("bundleIdentifier")),
                     r.optionalString(QStringLiteral("executableName")),
                     r.optionalString(QStringLiteral("teamIdentifier")),
                     r.optionalString(QStringLiteral("version")),
                     r.optionalString(QStringLiteral("shortVersion")),
                     r.integer(QStringLiteral("sizeBytes")),
                     r.optionalDate(QStringLiteral("lastModified")),
                     r.stringList(QStringLiteral("architectures")),
                     r.enumeration<AppSource>(QStringLiteral("source")),
                     r.boolean(QStringLiteral("hasOfficialUninstaller")),
                     r.boolean(QStringLiteral("isSystemApp")),
                     r.boolean(QStringLiteral("isHomebrewCask")));
}

FileCandidate decodeFileCandidate(const JsonObjectReader &r)
{
    // withStoredId keeps the id text exactly as written by encode.
    return FileCandidate::withStoredId(
        r.string(QStringLiteral("id")), r.url(QStringLiteral("url")),
        r.enumeration<CandidateCategory>(QStringLiteral("category")),
        r.enumeration<Confidence>(QStringLiteral("confidence")),
        decodeEvidence(r.object(QStringLiteral("evidence"))),
        r.integer(QStringLiteral("sizeBytes")), r.optionalDate(QStringLiteral("lastModified")),
        r.boolean(QStringLiteral("isBlocked")), r.boolean(QStringLiteral("requiresReview")));
}

ScanRequest decodeScanRequest(const JsonObjectReader &r)
{
    return ScanRequest(decodeAppRecord(r.object(QStringLiteral("app"))),
                       r.boolean(QStringLiteral("includeLowConfidence")));
}

ScanWarning decodeScanWarning(const JsonObjectReader &r)
{
    return ScanWarning(r.uuid(QStringLiteral("id")),
                       r.enumeration<ScanWarningKind>(QStringLiteral("kind")),
                       r.string(QStringLiteral("message")));
}

ScanResult decodeScanResult(const JsonObjectReader &r)
{
    return ScanResult(decodeAppRecord(r.object(QStringLiteral("app"))),
                      r.date(QStringLiteral("generatedAt")),
                      r.list<FileCandidate>(QStringLiteral("candidates"), decodeFileCandidate),
                      r.list<ScanWarning>(QStringLiteral("warnings"), decodeScanWarning));
}

OrphanGroup decodeOrphanGroup(const JsonObjectReader &r)
{
    return OrphanGroup::withStoredId(
        r.string(QStringLiteral("id")), r.string(QStringLiteral("displayName")),
        r.list<FileCandidate>(QStringLiteral("candidates"), decodeFileCandidate));
}

HomebrewZapPlan decodeHomebrewZapPlan(const JsonObjectReader &r)
{
    return HomebrewZapPlan(r.string(QStringLiteral("token")),
                           r.stringList(QStringLiteral("command")),
                           r.string(QStringLiteral("caveat")));
}

CleanupHistoryItem decodeCleanupHistoryItem(const JsonObjectReader &r)
{
    const JsonObjectReader candidateReader = r.object(QStringLiteral("candidate"));
    FileCandidate candidate = decodeFileCandidate(candidateReader);
    // The original place is nearly always the candidate's URL, written alike: parsed once.
    const QString originalText = r.string(QStringLiteral("originalURL"));
    // The comparison is on the stored text, so the same URL spelled differently takes the second
    // parse but still decodes.
    QUrl originalURL = originalText == candidateReader.string(QStringLiteral("url"))
        ? candidate.url() : r.url(QStringLiteral("originalURL"));
    return CleanupHistoryItem(r.uuid(QStringLiteral("id")), std::move(candidate), std::move(originalURL),
                              r.optionalUrl(QStringLiteral("trashedURL")),
                              r.enumeration<CleanupItemStatus>(QStringLiteral("status")),
                              r.optionalString(QStringLiteral("errorMessage")));
}

CleanupSession decodeCleanupSession(const JsonObjectReader &r)
{
    // Items are decoded in file order through decodeCleanupHistoryItem, each with its own nested
    // candidate.
    return CleanupSession(r.uuid(QStringLiteral("id")),
                          decodeAppRecord(r.object(QStringLiteral("app"))),
                          r.date(QStringLiteral("startedAt")), r.date(QStringLiteral("completedAt")),
                          r.list<CleanupHistoryItem>(QStringLiteral("items"), decodeCleanupHistoryItem));
}

KorvaneSettings decodeKorvaneSettings(const JsonObjectReader &r)
{
    // The five fields that encode writes are all assigned from the file; any other member of
    // KorvaneSettings keeps its default.
    KorvaneSettings settings;
    settings.smartDeleteEnabled = r.boolean(QStringLiteral("smartDeleteEnabled"));
    settings.homebrewIntegrationEnabled = r.boolean(QStringLiteral("homebrewIntegrationEnabled"));
    settings.telemetryEnabled = r.boolean(QStringLiteral("telemetryEnabled"));
    settings.ignoredBundleIDs = r.stringSet(QStringLiteral("ignoredBundleIDs"));
    settings.ignoredPaths = r.stringSet(QStringLiteral("ignoredPaths"));
    return settings;
}

QByteArray document(const QJsonValue &value)
{
    // QJsonObject keeps its keys sorted, so the indented form has them in ascending order.
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    // Any value that is not an array goes through toObject(), which gives an empty object for a
    // non-object value, so a scalar is written as {}.
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
}

QJsonValue parse(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(data, &error);
    // A syntax error leaves the document null, and the message carries Qt's description, for
    // example "is not valid JSON (unterminated object)".
    if (parsed.isNull())
        throw JsonDecodingError(JsonDecodingError::corruptDataCode, QStringLiteral("(top level)"),
                                QStringLiteral("is not valid JSON (%1)").arg(error.errorString()));
    // The value is returned untyped, so callers such as HistoryStore::decode check for an array or
    // object themselves.
    return parsed.isArray() ? QJsonValue(parsed.array()) : QJsonValue(parsed.object());
}

} // namespace JsonCoding
