/*
 * Builds the two Homebrew command errors as platform errors whose code is the kind's index: 0 for
 * a failure, 1 for a timeout.
 */
#include "homebrew/HomebrewError.h"

HomebrewError::HomebrewError(Kind kind, const QString &description)
    : PlatformError(domainName, qint64(kind), description), m_kind(kind)
{
}

HomebrewError HomebrewError::commandFailed(const QString &text)
{
    return HomebrewError(Kind::CommandFailed, text);
}

HomebrewError HomebrewError::commandTimedOut()
{
    return HomebrewError(Kind::CommandTimedOut, QStringLiteral("Homebrew lookup timed out."));
}
