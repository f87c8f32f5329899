#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "tokens/hash_slots.h"

namespace monitor {

// A hash map keyed by address text, for the store's containers that every
// token passes through, on HashSlots: each entry is allocated once and never
// moves, so a pointer to a key or value stays valid until that key is
// erased. Erasing an entry leaves iterators to the others valid until the
// next insertion, as in std::unordered_map.
template <typename Value>
class AddressMap {
public:
    using key_type = std::string;
    using mapped_type = Value;
    using value_type = std::pair<const std::string, Value>;

private:
    using Slots = HashSlots<value_type>;
    using Slot = typename Slots::Slot;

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

        reference operator*() const { return *slot_->item; }
        pointer operator->() const { return slot_->item; }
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
    AddressMap(AddressMap&&) noexcept = default;
    AddressMap& operator=(AddressMap&& other) noexcept
    {
        AddressMap moved(std::move(other));
        std::swap(slots_, moved.slots_);
        return *this;
    }
    ~AddressMap()
    {
        for (const Slot& slot : slots_)
            delete slot.item;
    }

    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }

    iterator begin() { return { slots_.begin(), slots_.end() }; }
    iterator end() { return { slots_.end(), slots_.end() }; }
    const_iterator begin() const { return { slots_.begin(), slots_.end() }; }
    const_iterator end() const { return { slots_.end(), slots_.end() }; }

    iterator find(std::string_view key)
    {
        Slot* slot = slots_.find(hash_of(key), same_key(key));
        return slot != nullptr ? iterator(slot, slots_.end()) : end();
    }
    const_iterator find(std::string_view key) const
    {
        const Slot* slot = slots_.find(hash_of(key), same_key(key));
        return slot != nullptr ? const_iterator(slot, slots_.end()) : end();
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
        if (Slot* slot = slots_.find(hash, same_key(key)))
            return { iterator(slot, slots_.end()), false };
        auto entry = std::make_unique<value_type>(
            std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
        Slot* slot = slots_.insert(hash, entry.get());
        entry.release();
        return { iterator(slot, slots_.end()), true };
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
        delete slot->item;
        slots_.erase(slot);
    }
    std::size_t erase(std::string_view key)
    {
        const const_iterator hit = find(key);
        if (hit == end())
            return 0;
        erase(hit);
        return 1;
    }

private:
    static std::uint64_t hash_of(std::string_view key)
    {
        return std::hash<std::string_view> {}(key);
    }
    static auto same_key(std::string_view key)
    {
        return [key](const value_type& entry) { return entry.first == key; };
    }

    Slots slots_;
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
