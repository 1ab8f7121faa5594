/*
 * Builds the description from the key path and the problem text, and keeps the path for keyPath().
 */
#include "store/JsonDecodingError.h"

JsonDecodingError::JsonDecodingError(qint64 code, QString keyPath, const QString &problem)
    : PlatformError(cocoaDomain, code,
                    QStringLiteral("The data couldn’t be read because the value at “%1” %2.")
                        .arg(keyPath, problem)),
      m_keyPath(std::move(keyPath))
{
}
