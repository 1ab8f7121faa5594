/*
 * Declares the input of a leftover scan: the app to scan and whether low-confidence candidates are
 * wanted. Equality is the defaulted member-wise comparison, and qHash covers both members.
 */
#pragma once

#include "model/AppRecord.h"

// The input of one leftover scan.
class ScanRequest {
public:
    ScanRequest(AppRecord app, bool includeLowConfidence);

    const AppRecord &app() const { return m_app; }
    bool includeLowConfidence() const { return m_includeLowConfidence; }

    friend bool operator==(const ScanRequest &a, const ScanRequest &b) = default;

private:
    AppRecord m_app;
    bool m_includeLowConfidence;
};

size_t qHash(const ScanRequest &request, size_t seed = 0);
