/*
 * Writes each message to syslog at error priority, as UTF-8.
 */
#include "platform/SystemLog.h"

#include <syslog.h>

void SystemLog::write(const QString &message)
{
    ::syslog(LOG_ERR, "%s", message.toUtf8().constData());
}
