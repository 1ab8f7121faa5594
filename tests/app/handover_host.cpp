// Test program: the running instance of the single-instance hand-over, left with only
// `spare` file descriptors beyond those it holds once listening. Prints "listening", then
// every handed-over URL on a line of its own. Arguments: bundle identifier, spare.

#include "platform/SingleInstanceGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>

#include <cstdio>
#include <string>
#include <sys/resource.h>

namespace {

// The lowest descriptor limit that leaves `spare` descriptors free below it. Descriptors
// open above it stay open; only new ones are limited.
rlim_t limitLeaving(rlim_t spare)
{
    QSet<rlim_t> open;
    for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        open.insert(rlim_t(name.toULong()));
    rlim_t limit = 0;
    for (rlim_t free = 0; free < spare; ++limit) {
        if (!open.contains(limit))
            ++free;
    }
    return limit;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    SingleInstanceGuard guard(QString::fromLocal8Bit(argv[1]), [] { return true; });
    if (guard.claim({}) != SingleInstanceGuard::Role::Running) {
        std::fprintf(stderr, "%s\n", qPrintable(guard.errorString()));
        return 1;
    }
    QObject::connect(&guard, &SingleInstanceGuard::urlsOpened, [](const QList<QUrl> &urls) {
        for (const QUrl &url : urls)
            std::printf("%s\n", url.toEncoded().constData());
        std::fflush(stdout);
    });
    const rlim_t limit = limitLeaving(std::stoul(argv[2]));
    const rlimit descriptors{limit, limit};
    if (::setrlimit(RLIMIT_NOFILE, &descriptors) != 0)
        return 3;
    std::printf("listening\n");
    std::fflush(stdout);
    return app.exec();
}
