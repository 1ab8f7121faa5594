/*
 * Snapshots an object's own properties and puts a spy on each notify signal. On each check, it
 * compares fresh reads with the snapshot to find changes that arrived without a signal.
 */
#include "PropertyWatcher.h"

#include <QMetaObject>

PropertyWatcher::PropertyWatcher(QObject *object) : m_object(object)
{
    const QMetaObject *meta = object->metaObject();
    // Starting at QObject's property count skips the inherited QObject properties. Constant
    // properties are skipped because they cannot change.
    for (int index = QObject::staticMetaObject.propertyCount(); index < meta->propertyCount(); ++index) {
        const QMetaProperty property = meta->property(index);
        if (property.isConstant())
            continue;
        Watched watched{property, property.read(object), nullptr};
        if (property.hasNotifySignal())
            watched.spy = std::make_unique<QSignalSpy>(object, property.notifySignal());
        m_watched.push_back(std::move(watched));
    }
}

QStringList PropertyWatcher::unnotifiedChanges()
{
    QStringList unnotified;
    for (Watched &watched : m_watched) {
        const QVariant now = watched.property.read(m_object);
        const QString name = QString::fromLatin1(watched.property.name());
        if (now != watched.value) {
            if (!m_changed.contains(name))
                m_changed.append(name);
            // A property with no notify signal counts as unnotified whenever its value changes.
            if (!watched.spy || watched.spy->isEmpty())
                unnotified.append(name);
        }
        // The snapshot and the spy are reset on every check, so each check sees only the changes
        // made since the previous one.
        watched.value = now;
        if (watched.spy)
            watched.spy->clear();
    }
    return unnotified;
}

QStringList PropertyWatcher::propertiesWithoutNotifySignal() const
{
    QStringList names;
    for (const Watched &watched : m_watched) {
        if (!watched.property.hasNotifySignal())
            names.append(QString::fromLatin1(watched.property.name()));
    }
    return names;
}
