#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace simulator {

// What the simulated service can do wrong.
enum class Fault {
    InvalidJson,  // a message cut off in the middle
    BadRecords,  // records with null or mistyped fields, and elements that are no object
    DroppedConnection,  // the TCP connection ends without a closing handshake
    NormalClose,  // an orderly close (1000): the client comes back at once
    UnansweredPings,  // the server plays dead: no pong, no message
    OversizedMessage,  // one message above the client's size limit
};

QString fault_name(Fault fault);
// True when the client is expected to lose the connection to this fault.
bool ends_connection(Fault fault);

// The faults to inject, in order, once or round and round.
class FaultSchedule {
public:
    FaultSchedule() = default;
    FaultSchedule(std::vector<Fault> faults, bool repeat);

    // "all" or a comma-separated list of fault names; nullopt on an unknown name.
    static std::optional<std::vector<Fault>> parse(const QString& list);
    static QStringList names();

    bool empty() const { return faults_.empty(); }
    std::optional<Fault> next();

private:
    std::vector<Fault> faults_;
    bool repeat_ = false;
    std::size_t next_ = 0;
};

}  // namespace simulator
