#pragma once

#include "platform/PlatformError.h"

// A stored record that does not read: missing or null required key, wrong JSON type,
// unknown enumeration text or bad identity. The description names the key's path.
class JsonDecodingError : public PlatformError {
public:
    static constexpr qint64 valueNotFoundCode = 4865;
    static constexpr qint64 corruptDataCode = 4864;

    JsonDecodingError(qint64 code, QString keyPath, const QString &problem);

    const QString &keyPath() const { return m_keyPath; }

private:
    QString m_keyPath;
};
