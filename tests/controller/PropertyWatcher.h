#pragma once

#include <QMetaProperty>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// Watches every changeable property an object declares: between two checks, each property whose
// value changed must have emitted its notify signal.
class PropertyWatcher {
public:
    explicit PropertyWatcher(QObject *object);

    // Properties that changed without a notification since the last check (or since
    // construction); takes a new snapshot. `changed` collects every property that changed.
    QStringList unnotifiedChanges();

    const QStringList &changed() const { return m_changed; }
    QStringList propertiesWithoutNotifySignal() const;

private:
    struct Watched {
        QMetaProperty property;
        QVariant value;
        std::unique_ptr<QSignalSpy> spy;
    };

    QObject *m_object;
    std::vector<Watched> m_watched;
    QStringList m_changed;
};
