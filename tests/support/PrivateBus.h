#pragma once

#include "HangBound.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

// A message bus of the test's own: a configuration that listens in a temporary folder,
// allows everything and activates no service, so nothing of the machine answers on it.
class PrivateBus {
public:
    ~PrivateBus()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    // Starts the daemon; the address it listens on, or an empty text with the reason in
    // `failure`.
    QString start(QString *failure)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty()) {
            *failure = QStringLiteral("dbus-daemon is not installed");
            return {};
        }
        const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            *failure = file.errorString();
            return {};
        }
        file.write(QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
            "<auth>EXTERNAL</auth><policy context=\"default\">"
            "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
            "<allow own=\"*\"/></policy></busconfig>\n").arg(m_folder.path()).toUtf8());
        file.close();

        m_daemon.start(program, {QStringLiteral("--config-file=") + config,
                                 QStringLiteral("--print-address"), QStringLiteral("--nofork"),
                                 QStringLiteral("--nopidfile")});
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(hangBoundMs)) {
                *failure = QStringLiteral("dbus-daemon printed no address: ") +
                           QString::fromLocal8Bit(m_daemon.readAllStandardError());
                return {};
            }
        }
        return QString::fromUtf8(m_daemon.readLine()).trimmed();
    }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
};

// A connection to the private bus that is closed with its scope, so that a failed test
// leaves no named connection behind for the next one.
class BusConnection {
public:
    BusConnection(const QString &address, QString name)
        : m_name(std::move(name))
        , m_connection(QDBusConnection::connectToBus(address, m_name))
    {
    }
    ~BusConnection() { QDBusConnection::disconnectFromBus(m_name); }

    QDBusConnection &operator*() { return m_connection; }
    QDBusConnection *operator->() { return &m_connection; }

private:
    QString m_name;
    QDBusConnection m_connection;
};
