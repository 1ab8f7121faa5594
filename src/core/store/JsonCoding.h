#pragma once

#include "model/AppRecord.h"
#include "model/CleanupSession.h"
#include "model/HomebrewZapPlan.h"
#include "model/KorvaneSettings.h"
#include "model/OrphanGroup.h"
#include "model/ScanRequest.h"
#include "model/ScanResult.h"
#include "store/JsonObjectReader.h"

#include <QByteArray>
#include <QJsonObject>

// The JSON form of every record: keys are the field names, absent optionals are left
// out, enumerations are raw texts, identities upper-case UUID texts, dates ISO-8601 UTC.
// Decoding is strict and throws JsonDecodingError (see JsonObjectReader).
namespace JsonCoding {

QJsonObject encode(const Evidence &evidence);
QJsonObject encode(const AppRecord &app);
QJsonObject encode(const FileCandidate &candidate);
QJsonObject encode(const ScanRequest &request);
QJsonObject encode(const ScanWarning &warning);
QJsonObject encode(const ScanResult &result);
QJsonObject encode(const OrphanGroup &group);
QJsonObject encode(const HomebrewZapPlan &plan);
QJsonObject encode(const CleanupHistoryItem &item);
QJsonObject encode(const CleanupSession &session);
QJsonObject encode(const KorvaneSettings &settings);

Evidence decodeEvidence(const JsonObjectReader &reader);
AppRecord decodeAppRecord(const JsonObjectReader &reader);
FileCandidate decodeFileCandidate(const JsonObjectReader &reader);
ScanRequest decodeScanRequest(const JsonObjectReader &reader);
ScanWarning decodeScanWarning(const JsonObjectReader &reader);
ScanResult decodeScanResult(const JsonObjectReader &reader);
OrphanGroup decodeOrphanGroup(const JsonObjectReader &reader);
HomebrewZapPlan decodeHomebrewZapPlan(const JsonObjectReader &reader);
CleanupHistoryItem decodeCleanupHistoryItem(const JsonObjectReader &reader);
CleanupSession decodeCleanupSession(const JsonObjectReader &reader);
KorvaneSettings decodeKorvaneSettings(const JsonObjectReader &reader);

QString uuidText(const QUuid &id);
QString urlText(const QUrl &url);

// Pretty-printed text with the keys of every object in ascending order.
QByteArray document(const QJsonValue &value);
// Parses a whole file; malformed JSON throws JsonDecodingError.
QJsonValue parse(const QByteArray &data);

} // namespace JsonCoding
