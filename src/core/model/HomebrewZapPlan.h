#pragma once

#include <QObject>
#include <QStringList>

// A preview of the Homebrew command that would remove a cask with its leftovers; never run.
class HomebrewZapPlan {
    Q_GADGET
    Q_PROPERTY(QString token READ token)
    Q_PROPERTY(QStringList command READ command)
    Q_PROPERTY(QString caveat READ caveat)

public:
    HomebrewZapPlan(QString token, QStringList command, QString caveat);

    const QString &token() const { return m_token; }
    const QStringList &command() const { return m_command; }
    const QString &caveat() const { return m_caveat; }

    friend bool operator==(const HomebrewZapPlan &a, const HomebrewZapPlan &b);

private:
    QString m_token;
    QStringList m_command;
    QString m_caveat;
};

size_t qHash(const HomebrewZapPlan &plan, size_t seed = 0);
