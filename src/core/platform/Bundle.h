#pragma once

#include "platform/FileManager.h"
#include "platform/PropertyList.h"

#include <QUrl>
#include <QVariantMap>

#include <optional>

// A bundle folder and its Contents/Info.plist (XML or binary). A missing or broken
// information list reads as an empty dictionary, never as an error. The list is read once;
// its values are converted only when asked for.
class Bundle {
public:
    // The file manager must outlive the bundle.
    explicit Bundle(QString path, const FileManager &fileManager = *FileManager::defaultManager());

    // The *.app folder three levels above the running executable (Contents/MacOS/<exe>).
    static Bundle mainBundle();

    const QString &path() const { return m_path; }
    QUrl url() const { return QUrl::fromLocalFile(m_path); }
    QVariantMap infoDictionary() const;
    const FileManager &fileManager() const { return *m_fileManager; }

    // A text value of the information list; none when absent or not a text.
    std::optional<QString> string(const QString &key) const;
    std::optional<QString> bundleIdentifier() const;

    // Contents/MacOS/<CFBundleExecutable>; none without that key.
    std::optional<QString> executablePath() const;
    // Contents/Resources/<name>.<type> when that file exists.
    std::optional<QString> resourcePath(const QString &name, const QString &type) const;

private:
    QString m_path;
    std::optional<PropertyList::Document> m_info; // none, or a dictionary
    const FileManager *m_fileManager;
};
