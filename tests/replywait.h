#pragma once
// Waits for a dispatcher's reply to finish and takes it over.

#include "paramreply.h"

#include <QSignalSpy>
#include <memory>

inline std::unique_ptr<ParamReply> waitReply(ParamReply *reply, int timeoutMs = 30000)
{
    std::unique_ptr<ParamReply> owned(reply);
    if (!reply->isFinished()) {
        QSignalSpy finished(reply, &ParamReply::finished);
        finished.wait(timeoutMs);
    }
    return owned;
}
