#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// Which disclosure groups of one list are expanded, by the groups' identities. The list
// keeps it rather than each group's delegate, which the list destroys when the group
// scrolls out of view; a group that comes back, or is found again by a rescan, keeps its
// state. Every group starts collapsed.
class ExpansionState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A list of strings rather than QStringList, so that the QML tools know its array methods.
    Q_PROPERTY(QList<QString> expandedIDs READ expandedIDs NOTIFY expandedIDsChanged)

public:
    using QObject::QObject;

    const QStringList &expandedIDs() const { return m_expandedIDs; }

    Q_INVOKABLE void toggle(const QString &id);

signals:
    void expandedIDsChanged();

private:
    QStringList m_expandedIDs;
};
