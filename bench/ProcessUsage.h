#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What one whole run of a program took: wall time, CPU time (user and system) and peak
// resident memory, start-up and exit included, and its standard output.
struct ProcessUsage {
    double wallMs = 0;
    double cpuMs = 0;
    double peakMiB = 0;
    QByteArray output;

    // Runs `program` with `arguments`; ends the benchmark when it fails.
    static ProcessUsage of(const QString &program, const QStringList &arguments);
};
