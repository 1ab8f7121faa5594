#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// .icns files made of PNG members, encoded by Qt's icns image plugin (which writes one
// member per file: 16, 32 and 64 px as icp4-icp6, 128 to 1024 px as ic07-ic10).
namespace IcnsFile {

// The member holding the image (its OSType, length and PNG data); empty when Qt cannot
// encode an image of that size.
QByteArray member(const QImage &image);

// A whole file: its header, a table of contents and the members in their order.
QByteArray file(const QList<QByteArray> &members);

} // namespace IcnsFile
