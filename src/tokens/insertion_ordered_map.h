#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "tokens/address_map.h"
#include "tokens/forward_iterator_types.h"
#include "tokens/hash_slots.h"

namespace monitor {

// A map that iterates in insertion order. Assigning to a key that is present
// keeps its place; erasing a key and inserting it again puts it at the end.
// Keys are addresses. Iteration yields std::pair<const std::string, Value>,
// so structured bindings work.
//
// Each entry is one node, filed in a hash table and linked into the order:
// a lookup goes from the table's slot straight to the entry, and an entry
// costs one allocation besides its key's text, where a list beside an index
// of its own would cost a node and an index entry, each with a copy of the key.
template <typename Value>
class InsertionOrderedMap {
public:
    using value_type = std::pair<const std::string, Value>;

private:
    struct Node {
        template <typename V>
        Node(std::string_view key, V&& value, Node* before)
            : entry(std::string(key), std::forward<V>(value))
            , previous(before)
        {
        }

        value_type entry;
        Node* previous;
        Node* next = nullptr;
    };

    template <bool Constant>
    class Iterator : public ForwardIteratorTypes<value_type, Constant> {
        using Types = ForwardIteratorTypes<value_type, Constant>;

    public:
        Iterator() = default;
        explicit Iterator(Node* node)
            : node_(node)
        {
        }
        // A mutable iterator converts to a constant one.
        template <bool Other, typename = std::enable_if_t<Constant && !Other>>
        Iterator(const Iterator<Other>& other)  // NOLINT(google-explicit-constructor)
            : node_(other.node_)
        {
        }

        typename Types::reference operator*() const { return node_->entry; }
        typename Types::pointer operator->() const { return &node_->entry; }
        Iterator& operator++()
        {
            node_ = node_->next;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            node_ = node_->next;
            return before;
        }
        friend bool operator==(const Iterator& left, const Iterator& right)
        {
            return left.node_ == right.node_;
        }

    private:
        template <bool>
        friend class Iterator;

        Node* node_ = nullptr;
    };

public:
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    InsertionOrderedMap() = default;
    InsertionOrderedMap(const InsertionOrderedMap&) = delete;
    InsertionOrderedMap& operator=(const InsertionOrderedMap&) = delete;
    ~InsertionOrderedMap()
    {
        while (first_ != nullptr)
            delete std::exchange(first_, first_->next);
    }

    const_iterator begin() const { return const_iterator(iterator(first_)); }
    const_iterator end() const { return {}; }
    iterator begin() { return iterator(first_); }
    iterator end() { return {}; }
    std::size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }

    bool contains(std::string_view key) const { return node_of(key, address_hash(key)) != nullptr; }

    const_iterator find(std::string_view key) const
    {
        return const_iterator(iterator(node_of(key, address_hash(key))));
    }
    iterator find(std::string_view key) { return iterator(node_of(key, address_hash(key))); }

    template <typename V>
    void insert_or_assign(std::string_view key, V&& value)
    {
        insert_or_assign(key, address_hash(key), std::forward<V>(value));
    }
    // With the key's address_hash, computed once by the caller. A value equal
    // to the one held is not assigned again: for a shared pointer, as the
    // store's updates mostly bring, that spares two atomic count changes.
    template <typename V>
    void insert_or_assign(std::string_view key, std::uint64_t hash, V&& value)
    {
        if (Node* node = node_of(key, hash)) {
            if (!(node->entry.second == value))
                node->entry.second = std::forward<V>(value);
            return;
        }
        auto* node = new Node(key, std::forward<V>(value), last_);
        try {
            index_.insert(hash, node);
        } catch (...) {
            delete node;
            throw;
        }
        (last_ != nullptr ? last_->next : first_) = node;
        last_ = node;
    }

    bool erase(std::string_view key) { return erase(key, address_hash(key)); }
    bool erase(std::string_view key, std::uint64_t hash)
    {
        auto* slot = index_.find(hash, same_key(key));
        if (slot == nullptr)
            return false;
        Node* node = slot->item;
        index_.erase(slot);
        (node->previous != nullptr ? node->previous->next : first_) = node->next;
        (node->next != nullptr ? node->next->previous : last_) = node->previous;
        delete node;
        return true;
    }

    // Reads ahead of a lookup as AddressMap::read_ahead does: step 0 asks
    // for the slot, step 1 for the entry, step 2 for its key's text.
    void read_ahead(std::uint64_t hash, int step) const
    {
        if (step == 0) {
            index_.prefetch(hash);
            return;
        }
        const Node* node = step <= 2 ? index_.first_under(hash) : nullptr;
        if (node != nullptr && step == 1)
            __builtin_prefetch(node);
        else if (node != nullptr && step == 2)
            __builtin_prefetch(node->entry.first.data());
    }

private:
    static auto same_key(std::string_view key)
    {
        return [key](const Node& node) { return node.entry.first == key; };
    }

    Node* node_of(std::string_view key, std::uint64_t hash) const
    {
        const auto* slot = index_.find(hash, same_key(key));
        return slot != nullptr ? slot->item : nullptr;
    }

    HashSlots<Node> index_;
    Node* first_ = nullptr;  // the order, oldest first
    Node* last_ = nullptr;
};

}  // namespace monitor
