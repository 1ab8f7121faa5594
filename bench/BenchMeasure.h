#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// The middle value (the mean of the two middle values for an even count).
double median(std::vector<double> values);

// The "total" of `strace -c -f` over this program run again with `arguments`; -1 when
// strace fails or its report cannot be read.
qint64 countSystemCalls(const QString &strace, const QStringList &arguments, const QString &report);
