#include "platform/ProcessIdentity.h"

#include <QFile>
#include <QStringList>

#include <csignal>
#include <unistd.h>

// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

// Every /proc read and signal of the login-item stand-in lives in this file.

namespace {

QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString currentBootId()
{
    return QString::fromLatin1(readProcFile(QStringLiteral("/proc/sys/kernel/random/boot_id")))
        .trimmed();
}

struct ProcessStat {
    char state = 0;
    quint64 startTicks = 0;
};

// /proc/<pid>/stat: "pid (name) state ..." where the name may hold spaces and
// parentheses, so the fields are counted from the last ')'. The start time is field 22.
std::optional<ProcessStat> readStat(qint64 pid)
{
    const QByteArray stat = readProcFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(nameEnd + 1).simplified().split(' ');
    constexpr qsizetype startTimeIndex = 22 - 3; // fields after the name start at field 3
    if (fields.size() <= startTimeIndex || fields.at(0).isEmpty())
        return std::nullopt;
    bool ok = false;
    const quint64 startTicks = fields.at(startTimeIndex).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return ProcessStat{fields.at(0).at(0), startTicks};
}

bool hasEnded(char state)
{
    return state == 'Z' || state == 'X';
}

} // namespace

ProcessIdentity::ProcessIdentity(QString bootId, qint64 pid, quint64 startTicks)
    : m_bootId(std::move(bootId)), m_pid(pid), m_startTicks(startTicks)
{
}

std::optional<ProcessIdentity> ProcessIdentity::ofProcess(qint64 pid)
{
    const std::optional<ProcessStat> stat = readStat(pid);
    const QString bootId = currentBootId();
    if (pid <= 0 || !stat || hasEnded(stat->state) || bootId.isEmpty())
        return std::nullopt;
    return ProcessIdentity(bootId, pid, stat->startTicks);
}

std::optional<ProcessIdentity> ProcessIdentity::fromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != 3 || parts.at(0).isEmpty())
        return std::nullopt;
    bool pidOk = false;
    bool ticksOk = false;
    const qint64 pid = parts.at(1).toLongLong(&pidOk);
    const quint64 startTicks = parts.at(2).toULongLong(&ticksOk);
    if (!pidOk || !ticksOk || pid <= 0)
        return std::nullopt;
    return ProcessIdentity(parts.at(0), pid, startTicks);
}

QString ProcessIdentity::text() const
{
    return QStringLiteral("%1 %2 %3").arg(m_bootId).arg(m_pid).arg(m_startTicks);
}

bool ProcessIdentity::isRunning() const
{
    return ofProcess(m_pid) == *this;
}

void ProcessIdentity::terminate() const
{
    // The descriptor pins the process that holds the number now; once it is known to be
    // this one, the signal cannot reach a successor.
    const int pidfd = pidfd_open(pid_t(m_pid), 0);
    if (pidfd < 0)
        return;
    if (isRunning())
        pidfd_send_signal(pidfd, SIGTERM, nullptr, 0);
    ::close(pidfd);
}
