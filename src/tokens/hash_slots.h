#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace monitor {

// The table under the store's address containers: open addressing over one
// flat array of slots, each holding an item's hash and a pointer to the item,
// which lives elsewhere and never moves. A lookup reads a slot and then its
// item, where a node-based container walks a chain of nodes, and growing
// moves slots without touching an item. The owner decides what an item is,
// when two are the same and who frees them.
//
// Erasing leaves a marker in the slot, so pointers to other slots stay valid
// until the next insertion, which may regrow the table.
template <typename Item>
class HashSlots {
public:
    struct Slot {
        std::uint64_t hash = 0;  // in a slot without an item: 0 never used, 1 erased
        Item* item = nullptr;

        bool is_live() const { return item != nullptr; }
        bool is_unused() const { return item == nullptr && hash == 0; }
    };

    HashSlots() = default;
    HashSlots(const HashSlots&) = delete;
    HashSlots& operator=(const HashSlots&) = delete;
    HashSlots(HashSlots&& other) noexcept
        : slots_(std::exchange(other.slots_, {}))
        , size_(std::exchange(other.size_, 0))
        , erased_(std::exchange(other.erased_, 0))
    {
    }
    HashSlots& operator=(HashSlots&& other) noexcept
    {
        slots_ = std::exchange(other.slots_, {});
        size_ = std::exchange(other.size_, 0);
        erased_ = std::exchange(other.erased_, 0);
        return *this;
    }
    ~HashSlots() = default;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    Slot* begin() { return slots_.data(); }
    Slot* end() { return slots_.data() + slots_.size(); }
    const Slot* begin() const { return slots_.data(); }
    const Slot* end() const { return slots_.data() + slots_.size(); }

    // The live slot under `hash` whose item `matches`, or nullptr.
    template <typename Matches>
    const Slot* find(std::uint64_t hash, Matches matches) const
    {
        const Slot* found = nullptr;
        visit_probe(hash, [&](const Slot& slot) {
            if (slot.hash == hash && matches(*slot.item))
                found = &slot;
            return found == nullptr;
        });
        return found;
    }
    template <typename Matches>
    Slot* find(std::uint64_t hash, Matches matches)
    {
        return const_cast<Slot*>(std::as_const(*this).find(hash, matches));
    }

    // Calls visit(item) for every item under `hash`, for a table that holds
    // items the owner counts as equal.
    template <typename Visit>
    void for_each_under(std::uint64_t hash, Visit visit) const
    {
        visit_probe(hash, [&](const Slot& slot) {
            if (slot.hash == hash)
                visit(*slot.item);
            return true;
        });
    }

    // For reading ahead of a lookup: asks the processor for the slot the
    // probe of `hash` starts at.
    void prefetch(std::uint64_t hash) const
    {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }

    // For reading ahead of a lookup: the first item under `hash`, which is
    // the one looked for unless two share the hash; nullptr when none is.
    const Item* first_under(std::uint64_t hash) const
    {
        const Item* first = nullptr;
        visit_probe(hash, [&](const Slot& slot) {
            if (slot.hash == hash)
                first = slot.item;
            return first == nullptr;
        });
        return first;
    }

    // Files `item` under `hash`; whether it may be filed twice is the
    // owner's to decide.
    Slot* insert(std::uint64_t hash, Item* item)
    {
        make_room();
        Slot* slot = free_slot_for(hash);
        erased_ -= slot->is_unused() ? 0 : 1;
        *slot = Slot { hash, item };
        ++size_;
        return slot;
    }

    // Empties the slot; freeing its item is the owner's.
    void erase(Slot* slot)
    {
        *slot = Slot { 1, nullptr };
        --size_;
        ++erased_;
    }

private:
    // Calls step(slot) for the live slots on the probe of `hash` until it
    // returns false or the probe meets a slot never used.
    template <typename Step>
    void visit_probe(std::uint64_t hash, Step step) const
    {
        if (slots_.empty())
            return;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; !slots_[i].is_unused(); i = (i + 1) & mask) {
            if (slots_[i].is_live() && !step(slots_[i]))
                return;
        }
    }

    Slot* free_slot_for(std::uint64_t hash)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        while (slots_[i].is_live())
            i = (i + 1) & mask;
        return &slots_[i];
    }

    // Room for one more item with at most three quarters of the slots taken,
    // erased ones counted. Else the table is rebuilt at most half full: twice
    // as large, or as large as it was when erased slots made most of the load.
    void make_room()
    {
        constexpr std::size_t FIRST_CAPACITY = 16;
        if (4 * (size_ + erased_ + 1) <= 3 * slots_.size())
            return;
        std::size_t capacity = std::max(slots_.size(), FIRST_CAPACITY);
        while (2 * (size_ + 1) > capacity)
            capacity *= 2;
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        erased_ = 0;
        for (const Slot& slot : old) {
            if (slot.is_live())
                *free_slot_for(slot.hash) = slot;
        }
    }

    std::vector<Slot> slots_;  // a power of two of them, or none
    std::size_t size_ = 0;
    std::size_t erased_ = 0;
};

}  // namespace monitor
