/*
 * Declares a scan warning holding an identifier, a kind and a message. Two warnings with the same
 * kind and text but different identifiers are unequal.
 */
#pragma once

#include "model/ScanWarningKind.h"

#include <QUuid>

// One warning of a scan.
class ScanWarning {
public:
    ScanWarning(QUuid id, ScanWarningKind kind, QString message);

    const QUuid &id() const { return m_id; }
    ScanWarningKind kind() const { return m_kind; }
    const QString &message() const { return m_message; }

    friend bool operator==(const ScanWarning &a, const ScanWarning &b);

private:
    QUuid m_id;
    ScanWarningKind m_kind;
    QString m_message;
};

size_t qHash(const ScanWarning &warning, size_t seed = 0);
