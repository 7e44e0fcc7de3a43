/*
 * Builds ParaWords: the screen form through the MDIPara translation context, the log form as the
 * UTF-8 source, and joins of several.
 */
#include "parawords.h"

#include <QCoreApplication>

ParaWords ParaWords::say(const char *source)
{
    return {QCoreApplication::translate("MDIPara", source), QString::fromUtf8(source)};
}

ParaWords ParaWords::join(const QVector<ParaWords> &parts, const QString &separator)
{
    ParaWords all;
    for (const ParaWords &part : parts) {
        // Leading parts whose log is empty add no separator before them.
        if (!all.log.isEmpty()) {
            all.screen += separator;
            all.log += separator;
        }
        all.screen += part.screen;
        all.log += part.log;
    }
    return all;
}
