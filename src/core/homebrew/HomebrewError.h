#pragma once

#include "platform/PlatformError.h"

// Failure of a command run for the Homebrew lookup. Seen as a platform error it has
// the domain "Korvane.HomebrewError" and the case's index as its code.
class HomebrewError : public PlatformError {
public:
    enum class Kind { CommandFailed, CommandTimedOut };

    static inline const QString domainName = QStringLiteral("Korvane.HomebrewError");

    // `text` is the command's own error output, trimmed, or a fallback sentence.
    static HomebrewError commandFailed(const QString &text);
    static HomebrewError commandTimedOut();

    Kind kind() const { return m_kind; }

private:
    HomebrewError(Kind kind, const QString &description);

    Kind m_kind;
};
