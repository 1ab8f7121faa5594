/*
 * Constructs a scan result and provides its hash and the list form the views read. The hash folds
 * in the app's own hash, the generation instant and both lists; candidateValues wraps each
 * candidate in a QVariant, keeping their order.
 */
#include "model/ScanResult.h"

#include "model/QmlValues.h"

#include "model/RecordHash.h"

ScanResult::ScanResult(AppRecord app, QDateTime generatedAt, QList<FileCandidate> candidates,
                       QList<ScanWarning> warnings)
    : m_app(std::move(app)),
      m_generatedAt(std::move(generatedAt)),
      m_candidates(std::move(candidates)),
      m_warnings(std::move(warnings))
{
}

size_t qHash(const ScanResult &result, size_t seed)
{
    return RecordHash::fields(seed, qHash(result.app()), result.generatedAt(), result.candidates(),
                              result.warnings());
}

QVariantList ScanResult::candidateValues() const
{
    return QmlValues::list(m_candidates);
}
