/*
 * Maps one candidate to the value of each named role. data() answers a list model's requests, and
 * fields() packs every named role into one map for a row nested in another model. Each value comes
 * from the candidate's URL path, size, category, confidence, evidence or flags.
 */
#include "controller/CandidateRows.h"

#include "formatting/KorvaneFormatting.h"
#include "model/RawValue.h"
#include "platform/UrlPath.h"

namespace CandidateRows {

// Every occurrence is replaced, not only a leading one; with home "/Users/a", "/Users/a/docs"
// becomes "~/docs".
QString abbreviatedPath(QString path, const QString &homePath)
{
    // An empty home would put "~" between every character.
    if (!homePath.isEmpty())
        path.replace(homePath, QStringLiteral("~"));
    return path;
}

QHash<int, QByteArray> roleNames()
{
    return {{IdRole, "candidateId"},
            {NameRole, "name"},
            {FileNameRole, "fileName"},
            {PathRole, "path"},
            {AbbreviatedPathRole, "abbreviatedPath"},
            {SizeBytesRole, "sizeBytes"},
            {SizeTextRole, "sizeText"},
            {CategoryRole, "category"},
            {ConfidenceRole, "confidence"},
            {ReasonRole, "reason"},
            {HelpTextRole, "helpText"},
            {BlockedRole, "blocked"},
            {ReviewRole, "review"},
            {SelectedRole, "selected"},
            {RecordRole, "record"}};
}

QVariant data(const FileCandidate &candidate, int role, bool isSelected, const QString &homePath)
{
    // The URL's path is read once and feeds the name, file name, path, abbreviated path and
    // help-text roles.
    const QString path = candidate.url().path();
    switch (role) {
    case IdRole:
        return candidate.id();
    // Plain views that ask for the display role get the same display name as NameRole.
    case Qt::DisplayRole:
    case NameRole:
        return UrlPath::displayName(path);
    case FileNameRole:
        return UrlPath::lastPathComponent(path);
    case PathRole:
        return path;
    case AbbreviatedPathRole:
        return abbreviatedPath(path, homePath);
    case SizeBytesRole:
        return candidate.sizeBytes();
    case SizeTextRole:
        return KorvaneFormatting::bytes(candidate.sizeBytes());
    case CategoryRole:
        return rawValue(candidate.category());
    case ConfidenceRole:
        return rawValue(candidate.confidence());
    case ReasonRole:
        return candidate.evidence().reason();
    case HelpTextRole:
        // Three lines: "category · confidence", then the evidence's reason, then the full
        // unabbreviated path.
        return rawValue(candidate.category()) + QStringLiteral(" \u00b7 ") + rawValue(candidate.confidence()) +
               QLatin1Char('\n') + candidate.evidence().reason() + QLatin1Char('\n') + path;
    case BlockedRole:
        return candidate.isBlocked();
    case ReviewRole:
        return candidate.requiresReview();
    case SelectedRole:
        return isSelected;
    case RecordRole:
        return QVariant::fromValue(candidate);
    // An unknown role gives an invalid QVariant.
    default:
        return {};
    }
}

QVariantMap fields(const FileCandidate &candidate, bool isSelected, const QString &homePath)
{
    QVariantMap map;
    // The keys come from roleNames(), so the display role is left out and each named role appears
    // under its QML name.
    const QHash<int, QByteArray> names = roleNames();
    for (auto role = names.cbegin(); role != names.cend(); ++role)
        map.insert(QString::fromLatin1(role.value()), data(candidate, role.key(), isSelected, homePath));
    return map;
}

} // namespace CandidateRows
