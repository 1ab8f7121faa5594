#pragma once

#include <QString>

#include <optional>

// One process told apart from any later process that reuses its number: the boot, the
// process number and its start time in clock ticks after boot. Its text form survives
// restarts of the program that recorded it.
class ProcessIdentity {
public:
    // The identity of the running process `pid`; none when it has already ended.
    static std::optional<ProcessIdentity> ofProcess(qint64 pid);
    // Reads the text form; none when the text is not one.
    static std::optional<ProcessIdentity> fromText(const QString &text);

    QString text() const;

    // Whether this very process still runs (an ended, unreaped process does not).
    bool isRunning() const;
    // Asks this process to end (SIGTERM). Does nothing when it no longer runs, and
    // never signals another process that took over its number.
    void terminate() const;

    bool operator==(const ProcessIdentity &) const = default;

private:
    ProcessIdentity(QString bootId, qint64 pid, quint64 startTicks);

    QString m_bootId;
    qint64 m_pid;
    quint64 m_startTicks;
};
