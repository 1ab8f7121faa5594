#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

#include <exception>

// The privileged tool replied with an error text; carries the moves known at that point.
class AdministratorTrashExecutionError : public std::exception {
public:
    AdministratorTrashExecutionError(QString message, QHash<QUrl, QUrl> movedURLsByOriginalURL)
        : m_message(std::move(message)), m_moved(std::move(movedURLsByOriginalURL)), m_what(m_message.toUtf8())
    {
    }
    const QString &message() const { return m_message; }
    const QHash<QUrl, QUrl> &movedURLsByOriginalURL() const { return m_moved; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QHash<QUrl, QUrl> m_moved;
    QByteArray m_what;
};

// The tool's reply held an error text, beside the new paths it listed.
class HelperResponseError : public std::exception {
public:
    HelperResponseError(QString message, QHash<QString, QString> newPaths)
        : m_message(std::move(message)), m_newPaths(std::move(newPaths)), m_what(m_message.toUtf8())
    {
    }
    const QString &message() const { return m_message; }
    const QHash<QString, QString> &newPaths() const { return m_newPaths; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QHash<QString, QString> m_newPaths;
    QByteArray m_what;
};
