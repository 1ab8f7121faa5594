/*
 * Helpers shared by the benchmarks: the median of a set of timings, the wall-clock milliseconds of
 * a whole child process, a system-call count taken by running this same executable under strace,
 * the current load averages, and a loop that alternates two measures. The pieces are independent:
 * times from processMs or timeInterleaved go into median, and loadAverage is printed around the
 * runs.
 */
#include "BenchMeasure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // The vector is taken by value, so sorting leaves the caller's copy alone; e.g. {4, 1, 3, 2}
    // sorts to 1 2 3 4, middle is 2, and the even count gives (2 + 3) / 2 = 2.5.
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

qint64 countSystemCalls(const QString &strace, const QStringList &arguments, const QString &report,
                        const QStringList &only)
{
    QProcess run;
    // -c writes a summary table instead of a trace, -f follows child processes and threads, and -o
    // sends the table to `report`. The traced program is this executable itself, so `arguments`
    // choose what it does under trace.
    run.start(strace, QStringList{QStringLiteral("-c"), QStringLiteral("-f"), QStringLiteral("-o"), report,
                                  QCoreApplication::applicationFilePath()}
                          + arguments);
    run.waitForFinished(-1);
    QFile file(report);
    // A nonzero exit of strace, which passes on the traced program's status, gives -1, as does a
    // report that cannot be opened.
    if (run.exitCode() != 0 || !file.open(QIODevice::ReadOnly))
        return -1;
    qint64 named = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // simplified() collapses the column padding so each row splits into single-space words:
        // the fourth word is the calls column and the last is the call name or "total". Shorter
        // rows, such as blank lines, are skipped.
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 5)
            continue;
        if (only.isEmpty() && words.last() == "total")
            return words.at(3).toLongLong();
        if (only.contains(QString::fromLatin1(words.last())))
            named += words.at(3).toLongLong();
    }
    // Without `only`, reaching here means no total row was seen; with it, names missing from the
    // table add nothing, so 0 is possible.
    return only.isEmpty() ? -1 : named;
}

double processMs(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess run;
    QElapsedTimer timer;
    // The timer starts before the launch, so fork, exec, start-up and exit all count.
    timer.start();
    run.start(program, arguments);
    // Any failure ends the benchmark with status 1, so no time is ever returned for a failed run.
    if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), run.readAllStandardError().constData());
        std::exit(1);
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    if (output)
        *output = run.readAllStandardOutput();
    return elapsed;
}

QString loadAverage()
{
    double loads[3] = {};
    // getloadavg returns how many samples it filled; anything but three, including -1 on error,
    // gives the fixed text.
    if (::getloadavg(loads, 3) != 3)
        return QStringLiteral("load unknown");
    return QStringLiteral("load %1 %2 %3").arg(loads[0], 0, 'f', 2).arg(loads[1], 0, 'f', 2).arg(loads[2], 0, 'f', 2);
}

PairedTimes timeInterleaved(int pairs, const std::function<double()> &first,
                            const std::function<double()> &second)
{
    PairedTimes times;
    for (int i = 0; i < pairs; ++i) {
        // Odd pairs run `second` first. For pairs = 3 the order is first, second; second, first;
        // first, second. Each vector ends with `pairs` values.
        if (i % 2) {
            times.second.push_back(second());
            times.first.push_back(first());
        } else {
            times.first.push_back(first());
            times.second.push_back(second());
        }
    }
    return times;
}
