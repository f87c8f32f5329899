/*
 * Queues first-time addresses and hands over the whole queue once merge_seconds_ have passed since
 * its first entry; later entries don't extend the wait.
 */
#include "tokens/alert_batcher.h"

#include <utility>

namespace monitor {

AlertBatcher::AlertBatcher(const Clock& clock, double merge_seconds)
    : clock_(clock)
    , merge_seconds_(merge_seconds)
{
}

bool AlertBatcher::announce(const std::string& address, TokenRecord record)
{
    if (!announced_.insert(address).second)
        return false;
    if (pending_.empty())
        window_opened_ = clock_.now();
    pending_.push_back({ address, std::move(record) });
    return true;
}

std::vector<Announcement> AlertBatcher::take_due()
{
    if (pending_.empty() || clock_.now() < due_at())
        return {};
    // Leaves pending_ empty, so the next announcement opens a new window, while announced_ still
    // bars these addresses.
    return std::exchange(pending_, {});
}

void AlertBatcher::drop_pending()
{
    for (const Announcement& announcement : pending_)
        announced_.erase(announcement.address);
    pending_.clear();
}

}  // namespace monitor
