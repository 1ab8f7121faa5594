/*
 * Builds a PlatformError and keeps its description a second time as UTF-8 bytes, which what()
 * hands out as a C text.
 */
#include "platform/PlatformError.h"

// m_what is declared after m_description, so it is built from the member, not from the parameter
// that was already moved from.
PlatformError::PlatformError(QString domain, qint64 code, QString localizedDescription,
                             std::shared_ptr<const PlatformError> underlying)
    : m_domain(std::move(domain)),
      m_code(code),
      m_description(std::move(localizedDescription)),
      m_underlying(std::move(underlying)),
      m_what(m_description.toUtf8())
{
}
