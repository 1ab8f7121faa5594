#pragma once

#include "platform/FileManager.h"

#include <QString>

#include <memory>

// The login-item service of the platform, over XDG autostart: a login item is the entry
// "<identifier>.desktop" in the autostart folder of the user's configuration folder
// ($XDG_CONFIG_HOME, else ".config" in the home folder), naming the helper bundle's
// executable, "Contents/MacOS/<bundle name>".
//
// register writes the entry and starts the helper detached; unregister removes the entry
// and stops the helper that a register started, known by the process identity recorded
// in the entry (never by its name). Failures throw PlatformError: the file manager's
// errors unchanged, and errorDomain for a missing or unstartable helper.
class LoginItemService {
public:
    // The platform's status values.
    static constexpr qint64 notRegistered = 0;
    static constexpr qint64 enabled = 1;
    static constexpr qint64 requiresApproval = 2;
    static constexpr qint64 notFound = 3;

    static inline const QString errorDomain = QStringLiteral("LoginItemErrorDomain");
    static constexpr qint64 notFoundCode = 1;
    static constexpr qint64 launchFailedCode = 2;

    LoginItemService(QString identifier, QString helperBundlePath,
                     std::shared_ptr<FileManager> fileManager);

    // notFound when the helper's executable is missing, enabled when the entry names it,
    // notRegistered otherwise. Read afresh at every call.
    qint64 status() const;

    // Starts a fresh helper, writes the entry, then stops the helper an earlier register
    // started. When the entry cannot be written, the fresh helper is stopped again and
    // the earlier state is kept.
    void registerItem() const;

    // Removes the entry, then stops the helper it recorded. Nothing to do is no error.
    void unregisterItem() const;

    // The entry's full path.
    QString entryPath() const;

private:
    QString helperExecutable() const;
    QByteArray entryContents(const QString &processIdentity) const;
    std::optional<QString> entryValue(const QString &key) const;
    void stopRecordedHelper(const std::optional<QString> &recorded) const;

    QString m_identifier;
    QString m_helperBundlePath;
    std::shared_ptr<FileManager> m_fileManager;
};
