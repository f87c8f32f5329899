#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace monitor {

// A hash map keyed by address text, for the store's containers that every
// token passes through. Open addressing over one flat array of slots, each
// holding its key's hash and a pointer to the entry: a lookup reads a slot
// and then the entry, where a node-based map walks a chain of nodes, and
// growing moves slots without touching an entry.
//
// Entries never move, so a pointer to a key or value stays valid until that
// key is erased. Erasing leaves a marker in the slot, so iterators to other
// entries stay valid until the next insertion (which, as in std::unordered_map,
// may regrow the table).
template <typename Value>
class AddressMap {
public:
    using key_type = std::string;
    using mapped_type = Value;
    using value_type = std::pair<const std::string, Value>;

private:
    struct Slot {
        std::uint64_t hash = 0;  // for an empty slot: 0 never used, 1 erased
        value_type* entry = nullptr;

        bool is_live() const { return entry != nullptr; }
        bool is_unused() const { return entry == nullptr && hash == 0; }
    };

    template <bool Constant>
    class Iterator {
        using SlotPointer = std::conditional_t<Constant, const Slot*, Slot*>;

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = AddressMap::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Constant, const value_type*, value_type*>;
        using reference = std::conditional_t<Constant, const value_type&, value_type&>;

        Iterator() = default;
        Iterator(SlotPointer slot, SlotPointer end)
            : slot_(slot)
            , end_(end)
        {
            skip_empty();
        }
        // A mutable iterator converts to a constant one.
        template <bool Other, typename = std::enable_if_t<Constant && !Other>>
        Iterator(const Iterator<Other>& other)  // NOLINT(google-explicit-constructor)
            : slot_(other.slot_)
            , end_(other.end_)
        {
        }

        reference operator*() const { return *slot_->entry; }
        pointer operator->() const { return slot_->entry; }
        Iterator& operator++()
        {
            ++slot_;
            skip_empty();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Iterator& left, const Iterator& right)
        {
            return left.slot_ == right.slot_;
        }

    private:
        friend class AddressMap;
        template <bool>
        friend class Iterator;

        void skip_empty()
        {
            while (slot_ != end_ && !slot_->is_live())
                ++slot_;
        }

        SlotPointer slot_ = nullptr;
        SlotPointer end_ = nullptr;
    };

public:
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    AddressMap() = default;
    AddressMap(const AddressMap&) = delete;
    AddressMap& operator=(const AddressMap&) = delete;
    AddressMap(AddressMap&& other) noexcept
        : slots_(std::move(other.slots_))
        , size_(std::exchange(other.size_, 0))
        , erased_(std::exchange(other.erased_, 0))
    {
        other.slots_.clear();
    }
    AddressMap& operator=(AddressMap&& other) noexcept
    {
        AddressMap moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~AddressMap()
    {
        for (const Slot& slot : slots_)
            delete slot.entry;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    iterator begin() { return { slots_.data(), slots_.data() + slots_.size() }; }
    iterator end() { return { slots_.data() + slots_.size(), slots_.data() + slots_.size() }; }
    const_iterator begin() const { return { slots_.data(), slots_.data() + slots_.size() }; }
    const_iterator end() const
    {
        return { slots_.data() + slots_.size(), slots_.data() + slots_.size() };
    }

    iterator find(std::string_view key)
    {
        const Slot* slot = slot_of(key, hash_of(key));
        return slot != nullptr && slot->is_live() ? at_slot(const_cast<Slot*>(slot)) : end();
    }
    const_iterator find(std::string_view key) const
    {
        const Slot* slot = slot_of(key, hash_of(key));
        return slot != nullptr && slot->is_live() ? const_iterator(slot, slots_end()) : end();
    }
    bool contains(std::string_view key) const { return find(key) != end(); }
    std::size_t count(std::string_view key) const { return contains(key) ? 1 : 0; }

    Value& at(std::string_view key) { return const_cast<Value&>(std::as_const(*this).at(key)); }
    const Value& at(std::string_view key) const
    {
        const const_iterator hit = find(key);
        if (hit == end())
            throw std::out_of_range("no entry for '" + std::string(key) + "'");
        return hit->second;
    }

    // Adds `key` with a default value unless present; true when added.
    std::pair<iterator, bool> try_emplace(std::string_view key)
    {
        const std::uint64_t hash = hash_of(key);
        if (const Slot* slot = slot_of(key, hash); slot != nullptr && slot->is_live())
            return { at_slot(const_cast<Slot*>(slot)), false };
        make_room();
        Slot* slot = free_slot_for(hash);
        const bool was_erased = !slot->is_unused();
        slot->entry = new value_type(
            std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
        slot->hash = hash;
        erased_ -= was_erased ? 1 : 0;
        ++size_;
        return { at_slot(slot), true };
    }

    std::pair<iterator, bool> insert_or_assign(std::string_view key, Value value)
    {
        auto result = try_emplace(key);
        result.first->second = std::move(value);
        return result;
    }

    void erase(const_iterator position)
    {
        auto* slot = const_cast<Slot*>(position.slot_);
        delete slot->entry;
        *slot = Slot { 1, nullptr };
        --size_;
        ++erased_;
    }
    std::size_t erase(std::string_view key)
    {
        const const_iterator hit = find(key);
        if (hit == end())
            return 0;
        erase(hit);
        return 1;
    }

    void swap(AddressMap& other) noexcept
    {
        slots_.swap(other.slots_);
        std::swap(size_, other.size_);
        std::swap(erased_, other.erased_);
    }

private:
    static std::uint64_t hash_of(std::string_view key)
    {
        return std::hash<std::string_view> {}(key);
    }

    iterator at_slot(Slot* slot) { return { slot, slots_.data() + slots_.size() }; }
    const Slot* slots_end() const { return slots_.data() + slots_.size(); }

    // The live slot holding `key`, else the unused slot that ends its probe;
    // nullptr while the table has no slots.
    const Slot* slot_of(std::string_view key, std::uint64_t hash) const
    {
        if (slots_.empty())
            return nullptr;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.is_unused()
                || (slot.is_live() && slot.hash == hash && slot.entry->first == key))
                return &slot;
        }
    }

    // The first slot on the probe of `hash` that holds no entry.
    Slot* free_slot_for(std::uint64_t hash)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        while (slots_[i].is_live())
            i = (i + 1) & mask;
        return &slots_[i];
    }

    // Room for one more entry with at most three quarters of the slots
    // taken, erased ones counted. Else the table is rebuilt at most half
    // full: twice as large, or as large as it was when erased slots made
    // most of the load.
    void make_room()
    {
        constexpr std::size_t FIRST_CAPACITY = 16;
        if (4 * (size_ + erased_ + 1) <= 3 * slots_.size())
            return;
        std::size_t capacity = std::max(slots_.size(), FIRST_CAPACITY);
        while (2 * (size_ + 1) > capacity)
            capacity *= 2;
        rebuild(capacity);
    }

    void rebuild(std::size_t capacity)
    {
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

// A set of addresses on the same table.
class AddressSet {
public:
    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }
    bool contains(std::string_view address) const { return members_.contains(address); }
    std::size_t count(std::string_view address) const { return members_.count(address); }

    // The member equal to `address`, and whether it was added now. The
    // member stays where it is until the set is destroyed.
    std::pair<const std::string*, bool> insert(std::string_view address)
    {
        const auto [entry, added] = members_.try_emplace(address);
        return { &entry->first, added };
    }

private:
    struct Nothing { };
    AddressMap<Nothing> members_;
};

}  // namespace monitor
