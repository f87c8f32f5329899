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

#include "tokens/forward_iterator_types.h"
#include "tokens/hash_slots.h"

namespace monitor {

// The hash every address container files `address` under: a caller that
// looks one address up in several containers computes it once.
inline std::uint64_t address_hash(std::string_view address)
{
    return std::hash<std::string_view> {}(address);
}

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
    class Iterator : public ForwardIteratorTypes<value_type, Constant> {
        using Types = ForwardIteratorTypes<value_type, Constant>;
        using SlotPointer = std::conditional_t<Constant, const Slot*, Slot*>;

    public:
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

        typename Types::reference operator*() const { return *slot_->item; }
        typename Types::pointer operator->() const { return slot_->item; }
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

    iterator find(std::string_view key) { return find(key, address_hash(key)); }
    const_iterator find(std::string_view key) const { return find(key, address_hash(key)); }
    // With the key's address_hash, computed once by the caller.
    iterator find(std::string_view key, std::uint64_t hash)
    {
        Slot* slot = slots_.find(hash, same_key(key));
        return slot != nullptr ? iterator(slot, slots_.end()) : end();
    }
    const_iterator find(std::string_view key, std::uint64_t hash) const
    {
        const Slot* slot = slots_.find(hash, same_key(key));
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
        return try_emplace(key, address_hash(key));
    }
    std::pair<iterator, bool> try_emplace(std::string_view key, std::uint64_t hash)
    {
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
        return insert_or_assign(key, address_hash(key), std::move(value));
    }
    std::pair<iterator, bool> insert_or_assign(
        std::string_view key, std::uint64_t hash, Value value)
    {
        auto result = try_emplace(key, hash);
        result.first->second = std::move(value);
        return result;
    }

    // Reads ahead of a lookup of a key with this address_hash, one link of
    // the chain per step, so that a caller working through a batch can have
    // the links of the next few keys fetched while it works on the current
    // one. Step 0 asks for the slot, step 1 for the entry, step 2 for the
    // key's text; later steps ask for nothing more. From step 1 on, returns the entry filed first
    // under the hash (the key's own unless two share the hash), for the
    // caller to read on into its value; nullptr when there is none.
    const value_type* read_ahead(std::uint64_t hash, int step) const
    {
        if (step == 0) {
            slots_.prefetch(hash);
            return nullptr;
        }
        const value_type* entry = slots_.first_under(hash);
        if (entry != nullptr && step == 1)
            __builtin_prefetch(entry);
        else if (entry != nullptr && step == 2)
            __builtin_prefetch(entry->first.data());
        return entry;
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
    static auto same_key(std::string_view key)
    {
        return [key](const value_type& entry) { return entry.first == key; };
    }

    Slots slots_;
};

}  // namespace monitor
