#include "BenchMeasure.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <algorithm>

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

qint64 countSystemCalls(const QString &strace, const QStringList &arguments, const QString &report)
{
    QProcess run;
    run.start(strace, QStringList{QStringLiteral("-c"), QStringLiteral("-f"), QStringLiteral("-o"), report,
                                  QCoreApplication::applicationFilePath()}
                          + arguments);
    run.waitForFinished(-1);
    QFile file(report);
    if (run.exitCode() != 0 || !file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 5 && words.last() == "total")
            return words.at(3).toLongLong();
    }
    return -1;
}
