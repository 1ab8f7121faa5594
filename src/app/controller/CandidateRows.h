#pragma once

#include "model/FileCandidate.h"

#include <QHash>
#include <QString>
#include <QVariant>

// The fields a candidate's row shows, shared by the result's list and the leftover groups.
namespace CandidateRows {

enum Role {
    IdRole = Qt::UserRole + 1,
    // The last path component, without its extension for an application bundle.
    NameRole,
    // The last path component unchanged.
    FileNameRole,
    PathRole,
    // The path with the home folder written as "~".
    AbbreviatedPathRole,
    SizeBytesRole,
    SizeTextRole,
    CategoryRole,
    ConfidenceRole,
    ReasonRole,
    // Category and confidence, the reason and the full path, on three lines.
    HelpTextRole,
    BlockedRole,
    ReviewRole,
    SelectedRole,
    // The candidate itself, for the operations a row calls.
    RecordRole,
};

QHash<int, QByteArray> roleNames();
// The path with every occurrence of the home folder's path written as "~".
QString abbreviatedPath(QString path, const QString &homePath);
QVariant data(const FileCandidate &candidate, int role, bool isSelected, const QString &homePath);
// Every role by its name, for a row nested inside another model's row.
QVariantMap fields(const FileCandidate &candidate, bool isSelected, const QString &homePath);

} // namespace CandidateRows
