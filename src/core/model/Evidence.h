#pragma once

#include <QObject>
#include <QString>

// Why a file was proposed: the rule family, the rule's fixed sentence and the value it matched.
class Evidence {
    Q_GADGET
    Q_PROPERTY(QString source READ source)
    Q_PROPERTY(QString reason READ reason)
    Q_PROPERTY(QString matchedValue READ matchedValue)

public:
    Evidence(QString source, QString reason, QString matchedValue);

    const QString &source() const { return m_source; }
    const QString &reason() const { return m_reason; }
    const QString &matchedValue() const { return m_matchedValue; }

    friend bool operator==(const Evidence &a, const Evidence &b);

private:
    QString m_source;
    QString m_reason;
    QString m_matchedValue;
};

size_t qHash(const Evidence &evidence, size_t seed = 0);
