// How many limits the plugin knows, for every layer: the limits table
// (limits/limit_table.cc) has one row each and checks that it has this
// many; the tools layer sizes the limits tool's write by it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qx {

/// The number of rows of the limits table.
inline constexpr size_t kLimitCount = 4;

/// A value for each limit, in the order of the limits table.
using LimitValues = std::array<int64_t, kLimitCount>;

}  // namespace qx
