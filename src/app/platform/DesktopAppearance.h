#pragma once

#include "presentation/ColorScheme.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusVariant;

// The desktop's light or dark preference: the freedesktop appearance setting "color-scheme"
// read from the settings portal on the session bus (1 prefers dark, 2 prefers light).
// No preference, no bus, no portal, an error or no answer within the timeout all read as
// none, so the caller falls back to its own guess. Changes of the setting are followed
// while the object lives.
class DesktopAppearance : public QObject {
    Q_OBJECT

public:
    explicit DesktopAppearance(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // Asks the portal and waits at most a short while for its answer.
    std::optional<ColorScheme> preferredColorScheme() const;

    // The scheme a "color-scheme" value prefers: a number, possibly wrapped in variants.
    static std::optional<ColorScheme> schemeOf(const QVariant &value);

signals:
    void preferredColorSchemeChanged(std::optional<ColorScheme> scheme);

private slots:
    void settingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value);

private:
    QDBusConnection m_bus;
};
