#pragma once

#include <QString>

#include <exception>
#include <memory>

// The platform's error object: a domain, a code, a localized description and the
// lower-level error it came from, if any. Operations that are specified as throwing
// throw it; background tasks catch it and hand a value to the main thread.
class PlatformError : public std::exception {
public:
    static inline const QString cocoaDomain = QStringLiteral("NSCocoaErrorDomain");
    static inline const QString posixDomain = QStringLiteral("NSPOSIXErrorDomain");

    PlatformError(QString domain, qint64 code, QString localizedDescription,
                  std::shared_ptr<const PlatformError> underlying = nullptr);

    const QString &domain() const { return m_domain; }
    qint64 code() const { return m_code; }
    const QString &localizedDescription() const { return m_description; }
    const PlatformError *underlyingError() const { return m_underlying.get(); }

    const char *what() const noexcept override { return m_what.constData(); }

    // The text to show for any error caught: a platform error's localized description,
    // another exception's message.
    static QString describe(const std::exception &error) { return QString::fromUtf8(error.what()); }

private:
    QString m_domain;
    qint64 m_code;
    QString m_description;
    std::shared_ptr<const PlatformError> m_underlying;
    QByteArray m_what;
};
