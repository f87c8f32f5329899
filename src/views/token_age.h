#pragma once

#include <optional>

#include <QString>

#include "record/field_value.h"

namespace monitor {

// How long ago a token was created, short: "12秒", "3分", "1时2分"; whole
// units, dropped toward zero. A creation in the future reads "0秒".
QString age_text(double seconds);

// The age of the record's `createTime` (milliseconds since the epoch) at
// `now` (seconds since the epoch); none when it is absent or unreadable.
std::optional<QString> token_age_text(const FieldValue& record, double now);

}  // namespace monitor
