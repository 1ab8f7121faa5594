#pragma once

#include <QString>

// The system log (syslog). A message is written as it stands: it is never read as a
// format pattern, so a description holding "%" is logged verbatim.
namespace SystemLog {

void write(const QString &message);

} // namespace SystemLog
