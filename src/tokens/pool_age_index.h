#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace monitor {

// Every pool token by the `last_updated` the store last wrote into it,
// oldest first, so that holding the pool to its ceiling reads only the
// tokens it removes. The store files a token at every write of
// `last_updated` and forgets it when it leaves the pool.
class PoolAgeIndex {
public:
    // `address` must be the pool's key and stay alive until forgotten. A NaN
    // time files as the youngest: such a token never counts as idle.
    void file(const std::string& address, double last_updated);
    void forget(const std::string& address);

    // Calls visit(address) from the oldest entry on, equal times by address,
    // until visit returns false. visit must not change the index.
    template <typename Visit>
    void visit_oldest_first(Visit visit) const
    {
        for (const Entry& entry : by_time_) {
            if (!visit(*entry.address))
                return;
        }
    }

    std::size_t size() const { return filed_at_.size(); }

private:
    struct Entry {
        double last_updated;
        const std::string* address;
    };
    struct OlderFirst {
        bool operator()(const Entry& left, const Entry& right) const;
    };

    std::set<Entry, OlderFirst> by_time_;
    std::unordered_map<std::string_view, double> filed_at_;
};

}  // namespace monitor
