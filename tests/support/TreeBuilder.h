#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Builds files, folders and symbolic links below a root folder for tests. Paths are
// relative to the root; missing parent folders are created. Failures abort the test.
class TreeBuilder {
public:
    explicit TreeBuilder(QString root);

    const QString &root() const { return m_root; }
    QString path(const QString &relative) const;

    QString folder(const QString &relative) const;
    QString file(const QString &relative, const QByteArray &content = {}) const;
    QString link(const QString &relative, const QString &target) const;
    void setModified(const QString &relative, const QDateTime &when) const;

private:
    QString m_root;
};
