// Independent pieces of work spread over a few threads, whose results the
// caller takes one after another in a fixed order.
#pragma once

#include <cstddef>
#include <functional>

namespace qx {

/// Calls `work(i)` for every i below `count` on at most `bound` threads,
/// which take the indices in increasing order, and `take(i)` on the
/// calling thread for every i in increasing order, each as soon as
/// `work(i)` has returned: what `work(i)` wrote is then visible to
/// `take(i)`, and later work goes on meanwhile. When no thread can be
/// started the calling thread does the work itself, one piece at a time.
/// Returns once every `take` has returned and every thread has ended.
void ParallelInOrder(size_t count, size_t bound, const std::function<void(size_t)>& work,
                     const std::function<void(size_t)>& take);

}  // namespace qx
