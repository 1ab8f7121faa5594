/*
 * Constructs a scan request and hashes it from the app's own qHash followed by the low-confidence
 * flag.
 */
#include "model/ScanRequest.h"

#include "model/RecordHash.h"

ScanRequest::ScanRequest(AppRecord app, bool includeLowConfidence)
    : m_app(std::move(app)), m_includeLowConfidence(includeLowConfidence)
{
}

size_t qHash(const ScanRequest &request, size_t seed)
{
    return RecordHash::fields(seed, qHash(request.app()), request.includeLowConfidence());
}
