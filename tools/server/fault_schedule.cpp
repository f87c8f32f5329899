/*
 * Ties each fault to the word used for it in a list, and hands out a list of faults one at a time.
 * The NAMES table serves both directions, and its order is the order in which "all" injects them.
 * A new fault needs a row there, or parse refuses its word and fault_name returns an empty string.
 */
#include "fault_schedule.h"

#include <array>
#include <utility>

namespace simulator {

namespace {

const std::array<std::pair<Fault, const char*>, 6> NAMES = { {
    { Fault::InvalidJson, "invalid-json" },
    { Fault::BadRecords, "bad-records" },
    { Fault::DroppedConnection, "drop" },
    { Fault::NormalClose, "close" },
    { Fault::UnansweredPings, "no-pong" },
    { Fault::OversizedMessage, "oversized" },
} };

}  // namespace

QString fault_name(Fault fault)
{
    for (const auto& [known, name] : NAMES) {
        if (known == fault)
            return QString::fromLatin1(name);
    }
    return {};
}

bool ends_connection(Fault fault)
{
    return fault != Fault::BadRecords;
}

FaultSchedule::FaultSchedule(std::vector<Fault> faults, bool repeat)
    : faults_(std::move(faults))
    , repeat_(repeat)
{
}

std::optional<std::vector<Fault>> FaultSchedule::parse(const QString& list)
{
    std::vector<Fault> faults;
    if (list == QStringLiteral("all")) {
        for (const auto& entry : NAMES)
            faults.push_back(entry.first);
        return faults;
    }
    // Empty parts are dropped: "drop,,close" gives two faults, and an empty string gives an empty
    // list rather than nullopt. A word given twice is injected twice.
    for (const QString& word : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool known = false;
        for (const auto& [fault, name] : NAMES) {
            if (word.trimmed() == QLatin1String(name)) {
                faults.push_back(fault);
                known = true;
            }
        }
        if (!known)
            return std::nullopt;
    }
    return faults;
}

QStringList FaultSchedule::names()
{
    QStringList names;
    for (const auto& entry : NAMES)
        names.append(QString::fromLatin1(entry.second));
    return names;
}

std::optional<Fault> FaultSchedule::next()
{
    if (faults_.empty() || (!repeat_ && next_ >= faults_.size()))
        return std::nullopt;
    // With three faults and repeat set, the fourth call has next_ at 3, and 3 % 3 = 0 starts over
    // with the first. The check for an empty list above also keeps this from dividing by zero.
    const Fault fault = faults_[next_ % faults_.size()];
    ++next_;
    return fault;
}

}  // namespace simulator
