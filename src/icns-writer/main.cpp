// KorvaneIcnsWriter <output.icns> <image>...: writes one .icns member per image, each as
// PNG, so Qt and macOS read every size. Exit status 1 when an image cannot be read or encoded
// or the file cannot be written.

#include "IcnsFile.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QSaveFile>
#include <QTextStream>

namespace {

int fail(const QString &message)
{
    QTextStream(stderr) << "KorvaneIcnsWriter: " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() < 2)
        return fail(QStringLiteral("usage: KorvaneIcnsWriter <output.icns> <image>..."));

    QList<QByteArray> members;
    for (const QString &path : arguments.mid(1)) {
        QImageReader reader(path);
        const QImage image = reader.read();
        if (image.isNull())
            return fail(path + QStringLiteral(": ") + reader.errorString());
        const QByteArray member = IcnsFile::member(image);
        if (member.isEmpty())
            return fail(path + QStringLiteral(": no icns member for a %1x%2 image").arg(image.width()).arg(image.height()));
        members.append(member);
    }

    QSaveFile output(arguments.first());
    if (!output.open(QIODevice::WriteOnly) || output.write(IcnsFile::file(members)) < 0 || !output.commit())
        return fail(arguments.first() + QStringLiteral(": ") + output.errorString());
    return 0;
}
