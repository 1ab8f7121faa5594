/*
 * Maps each application record to the roles its views read, and derives the key that identifies a
 * row by its bundle location.
 */
#include "controller/AppListModel.h"

#include "formatting/KorvaneFormatting.h"
#include "model/FileCandidate.h"
#include "model/RawValue.h"
#include "platform/UnicodeText.h"

QString AppRecordIdentity::bundleKey(const QUrl &url)
{
    // Standardizes the path and brings it to one Unicode form, so two spellings of the same
    // bundle's URL give the same key.
    return UnicodeText::canonical(FileCandidate::standardizedPath(url));
}

QVariant AppListModel::data(const QModelIndex &index, int role) const
{
    // Only valid top-level indexes are answered, because the list has no children.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AppRecord &app = rows().at(index.row());
    switch (role) {
    case IdRole:
        return app.id();
    case Qt::DisplayRole:
    case NameRole:
        return app.name();
    case PathRole:
        return app.url().path();
    case DetailTextRole:
        return app.bundleIdentifier().value_or(app.url().path());
    case SizeBytesRole:
        return app.sizeBytes();
    case SizeTextRole:
        // A size of zero or less is treated as not yet known.
        return app.sizeBytes() >= 1 ? KorvaneFormatting::bytes(app.sizeBytes())
                                    : QStringLiteral("Calculating...");
    case SourceRole:
        return rawValue(app.source());
    case ArchitecturesTextRole:
        return app.architectures().isEmpty() ? QStringLiteral("Unknown") : app.architectures().join(QStringLiteral(", "));
    case ModifiedTextRole:
        return KorvaneFormatting::shortDate(app.lastModified());
    case RecordRole:
        return QVariant::fromValue(app);
    default:
        return {};
    }
}

QHash<int, QByteArray> AppListModel::roleNames() const
{
    // These names are the properties that views use to read each role.
    return {{IdRole, "appId"},
            {NameRole, "name"},
            {PathRole, "path"},
            {DetailTextRole, "detailText"},
            {SizeBytesRole, "sizeBytes"},
            {SizeTextRole, "sizeText"},
            {SourceRole, "source"},
            {ArchitecturesTextRole, "architecturesText"},
            {ModifiedTextRole, "modifiedText"},
            {RecordRole, "record"}};
}
