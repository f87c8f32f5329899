#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>

namespace monitor {

// The member types of a forward iterator over `Value`, read-only when
// `Constant`, for the address containers' iterators to inherit.
template <typename Value, bool Constant>
struct ForwardIteratorTypes {
    using iterator_category = std::forward_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Constant, const Value*, Value*>;
    using reference = std::conditional_t<Constant, const Value&, Value&>;
};

}  // namespace monitor
