#pragma once

#include "stream/stream_owner.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace monitor::test {

// Records what the stream client hands its owner; can be told to fail.
class FakeStreamOwner final : public StreamOwner {
public:
    FakeStreamOwner() { clock.start(); }

    void handle_stream_event(const StreamEvent& event) override
    {
        events.push_back(event);
        statuses.append(describe(event));
        status_times_ms.push_back(clock.elapsed());
    }
    void handle_new_tokens(nlohmann::json tokens) override
    {
        record("new_tokens", std::move(tokens));
    }
    void handle_update_tokens(nlohmann::json tokens) override
    {
        record("update_tokens", std::move(tokens));
    }

    QElapsedTimer clock;
    std::vector<StreamEvent> events;
    // One word per event ("connecting", "connected", "silent 30000 ms",
    // "resumed", "failed: <reason>", "failed: silent 120000 ms"), for compact
    // comparisons; the wording the user reads is the window's.
    QStringList statuses;
    std::vector<qint64> status_times_ms;  // on `clock`, one per event
    std::vector<std::pair<std::string, nlohmann::json>> batches;
    std::vector<qint64> batch_times_ms;  // on `clock`, one per batch
    std::optional<std::string> failure_to_throw;

    static QString describe(const StreamEvent& event)
    {
        switch (event.kind) {
        case StreamEvent::Kind::Connecting:
            return QStringLiteral("connecting");
        case StreamEvent::Kind::Connected:
            return QStringLiteral("connected");
        case StreamEvent::Kind::Silent:
            return silence_text(event);
        case StreamEvent::Kind::Resumed:
            return QStringLiteral("resumed");
        case StreamEvent::Kind::Backlogged:
            return QStringLiteral("backlog of %1").arg(event.waiting);
        case StreamEvent::Kind::BacklogCleared:
            return QStringLiteral("backlog cleared");
        case StreamEvent::Kind::Failed:
            return QStringLiteral("failed: ")
                + (event.silence.count() > 0 ? silence_text(event) : event.reason);
        }
        return {};
    }

private:
    static QString silence_text(const StreamEvent& event)
    {
        return QStringLiteral("silent %1 ms").arg(event.silence.count());
    }

    void record(const char* kind, nlohmann::json tokens)
    {
        if (failure_to_throw) {
            throw std::runtime_error(*failure_to_throw);
        }
        batches.emplace_back(kind, std::move(tokens));
        batch_times_ms.push_back(clock.elapsed());
    }
};

}  // namespace monitor::test
