#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// Writes binary property lists object by object, for shapes libplist's writer cannot make:
// one object referred to many times, nesting deeper than its recursion, NUL in texts, many
// offset-table entries naming one object.
class BinaryPlistWriter {
public:
    int ascii(const QByteArray &text);
    int utf16(const QString &text);
    int array(const QList<int> &items);
    int dict(const QList<int> &keys, const QList<int> &values);
    // A further object number whose offset-table entry names `object`'s bytes.
    int sameAs(int object);
    // An object of `type` (the marker's high half) whose marker claims `length` characters
    // or bytes while only `stored` follows it.
    int claiming(int type, qsizetype length, const QByteArray &stored);

    // The whole list with `top` as its root object.
    QByteArray bytes(int top) const;

    // An array of `width` references to the next level's array, `levels` deep, ending in a text.
    static QByteArray nestedArrays(int levels, int width);

private:
    int add(QByteArray object);
    static QByteArray marker(int type, qsizetype length);

    QList<QByteArray> m_objects;
    QHash<int, int> m_sameAs; // object number -> the object whose bytes it names
};
