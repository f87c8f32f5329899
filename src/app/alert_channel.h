#pragma once

#include "views/alert_message.h"

namespace monitor {

// Where an alert goes to reach the trader; the desktop in production, a
// recorder in tests.
class AlertChannel {
public:
    virtual ~AlertChannel() = default;
    virtual void deliver(const AlertMessage& message) = 0;
};

// One short sound per alert.
class AlertSound {
public:
    virtual ~AlertSound() = default;
    virtual void play() = 0;
};

}  // namespace monitor
