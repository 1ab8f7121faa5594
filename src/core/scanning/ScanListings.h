#pragma once

#include "scanning/KorvaneNameMatching.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <unordered_map>

class FileSystemInspector;

// The children of the folders one scan reads: each folder is listed once for all the rules
// that read it, and the names the rules compare are computed once per child. References
// stay valid for the life of the object.
class ScanListings {
public:
    explicit ScanListings(const FileSystemInspector &inspector) : m_inspector(inspector) {}

    // The visible children of `folder`, none when it cannot be listed.
    const QList<QUrl> &children(const QUrl &folder);

    // The children's last path components in the canonical form, in the same order.
    const QStringList &canonicalNames(const QUrl &folder);

    // The match keys of the children's display names, in the same order.
    const QList<KorvaneNameMatching::MatchKey> &displayNameKeys(const QUrl &folder);

private:
    struct Listing {
        QList<QUrl> children;
        std::optional<QStringList> canonicalNames;
        std::optional<QList<KorvaneNameMatching::MatchKey>> displayNameKeys;
    };

    Listing &listing(const QUrl &folder);

    const FileSystemInspector &m_inspector;
    std::unordered_map<QString, Listing> m_listings; // by the folder's local path
};
