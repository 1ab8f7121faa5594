/*
 * Declares the record a scan returns and exposes it to the views as a gadget: the app, the time it
 * was generated, the candidates as a variant list, and their count. The warnings are available to
 * C++ callers but have no property.
 */
#pragma once

#include "model/AppRecord.h"
#include "model/FileCandidate.h"
#include "model/ScanWarning.h"

// The output of one scan: candidates in the scanner's order, warnings in raised order.
class ScanResult {
    Q_GADGET
    Q_PROPERTY(AppRecord app READ app)
    Q_PROPERTY(QDateTime generatedAt READ generatedAt)
    Q_PROPERTY(QVariantList candidates READ candidateValues)
    Q_PROPERTY(int candidateCount READ candidateCount)

public:
    ScanResult(AppRecord app, QDateTime generatedAt, QList<FileCandidate> candidates,
               QList<ScanWarning> warnings);

    const AppRecord &app() const { return m_app; }
    const QDateTime &generatedAt() const { return m_generatedAt; }
    const QList<FileCandidate> &candidates() const { return m_candidates; }
    const QList<ScanWarning> &warnings() const { return m_warnings; }

    QVariantList candidateValues() const;
    int candidateCount() const { return int(m_candidates.size()); }

    // Defaulted equality compares the members in declaration order with each member's own
    // operator==, so the dates compare by instant and the candidates field by field.
    friend bool operator==(const ScanResult &a, const ScanResult &b) = default;

private:
    AppRecord m_app;
    QDateTime m_generatedAt;
    QList<FileCandidate> m_candidates;
    QList<ScanWarning> m_warnings;
};

size_t qHash(const ScanResult &result, size_t seed = 0);
