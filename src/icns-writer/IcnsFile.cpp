#include "IcnsFile.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

namespace {

constexpr int headerLength = 8;   // OSType and big-endian length, in the file and in each member
const QByteArray tableOfContents("TOC ");

quint32 readLength(const QByteArray &data, qsizetype offset)
{
    return qFromBigEndian<quint32>(data.constData() + offset + 4);
}

QByteArray header(const QByteArray &type, quint32 length)
{
    QByteArray bytes = type;
    bytes.resize(headerLength);
    qToBigEndian(length, bytes.data() + 4);
    return bytes;
}

} // namespace

namespace IcnsFile {

QByteArray member(const QImage &image)
{
    QByteArray written;
    QBuffer buffer(&written);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "icns").write(image))
        return {};
    // Qt's file: the header, then members; the one that is not the table of contents is the image.
    for (qsizetype offset = headerLength; offset + headerLength <= written.size();) {
        const quint32 length = readLength(written, offset);
        if (length < headerLength || offset + length > quint32(written.size()))
            return {};
        if (written.mid(offset, 4) != tableOfContents)
            return written.mid(offset, length);
        offset += length;
    }
    return {};
}

QByteArray file(const QList<QByteArray> &members)
{
    QByteArray contents;
    QByteArray body;
    for (const QByteArray &member : members) {
        contents += member.left(headerLength);
        body += member;
    }
    const QByteArray toc = header(tableOfContents, quint32(headerLength + contents.size())) + contents;
    return header("icns", quint32(headerLength + toc.size() + body.size())) + toc + body;
}

} // namespace IcnsFile
