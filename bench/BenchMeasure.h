#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The middle value (the mean of the two middle values for an even count).
double median(std::vector<double> values);

// The "total" of `strace -c -f` over this program run again with `arguments`, or the calls
// of the system calls named in `only`; -1 when strace fails or its report cannot be read.
qint64 countSystemCalls(const QString &strace, const QStringList &arguments, const QString &report,
                        const QStringList &only = {});

// Milliseconds of one whole run of `program` with `arguments`, start-up and exit included;
// its standard output goes to `output`. Ends the benchmark when the program fails.
double processMs(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);

// The 1, 5 and 15 minute load averages, as "load 3.10 2.95 2.80".
QString loadAverage();

// Times of `pairs` runs of each of two measures, interleaved so that both see the same load:
// the first of each pair alternates between them.
struct PairedTimes {
    std::vector<double> first;
    std::vector<double> second;
};
PairedTimes timeInterleaved(int pairs, const std::function<double()> &first,
                            const std::function<double()> &second);
