/*
 * Prepares XML property-list text for libplist: a byte-order mark is removed, UTF-16 becoming
 * UTF-8, and a tag scan detects nesting deeper than a given bound.
 */
#include "platform/PropertyListText.h"

#include <QStringDecoder>

namespace PropertyListText {

std::optional<QByteArray> withoutByteOrderMark(const QByteArray &data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        return data.mid(3);
    const bool bigEndian = data.startsWith("\xFE\xFF");
    if (!bigEndian && !data.startsWith("\xFF\xFE"))
        return data;
    QStringDecoder decoder(bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE,
                           QStringDecoder::Flag::Stateless);
    const QString text = decoder(QByteArrayView(data).sliced(2));
    // An odd length is refused apart from what the decoder reports: "FF FE 3C 00 61" has five
    // bytes and gives none.
    if (decoder.hasError() || data.size() % 2 != 0)
        return std::nullopt;
    return text.toUtf8();
}

bool nestsDeeperThan(const QByteArray &xml, int maxDepth)
{
    int depth = 0;
    for (qsizetype at = xml.indexOf('<'); at >= 0; at = xml.indexOf('<', at + 1)) {
        const QByteArrayView tag = QByteArrayView(xml).sliced(at);
        const char *end = tag.startsWith("<!--")        ? "-->"
                        : tag.startsWith("<![CDATA[") ? "]]>"
                                                      : ">";
        const qsizetype close = xml.indexOf(end, at + 1);
        if (close < 0)
            return false; // unfinished: libplist refuses it
        // A closing tag leaves a level; an opening tag adds one unless it ends in "/>", like
        // <true/>, and declarations and processing instructions add none. With maxDepth 1,
        // "<plist><dict>" reaches depth 2 and answers true.
        if (tag.startsWith("</"))
            --depth;
        else if (!tag.startsWith("<!") && !tag.startsWith("<?") && xml[close - 1] != '/'
                 && ++depth > maxDepth)
            return true;
        at = close;
    }
    return false;
}

} // namespace PropertyListText
