/*
 * Hands out indices to a few threads through a shared atomic counter, while the calling thread
 * takes the finished ones strictly in order. A worker marks its index under the mutex and signals;
 * the caller sleeps until the next index in turn is marked.
 */
#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qx {

void ParallelInOrder(size_t count, size_t bound, const std::function<void(size_t)>& work,
                     const std::function<void(size_t)>& take) {
  std::mutex mu;
  std::condition_variable finished;
  std::vector<char> done(count);  // guarded by mu
  std::atomic<size_t> next = 0;
  const auto worker = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count;) {
      work(i);
      {
        const std::lock_guard<std::mutex> lock(mu);
        done[i] = 1;
      }
      // One wake-up is enough, as only the calling thread waits; it checks its own index again
      // each time.
      finished.notify_one();
    }
  };

  std::vector<std::thread> threads;
  const size_t wanted = std::min(bound, count);
  threads.reserve(wanted);
  try {
    while (threads.size() < wanted) threads.emplace_back(worker);
  } catch (const std::system_error&) {
    // Too many threads or processes on the host: fewer threads will do.
  }
  if (threads.empty()) {
    for (size_t i = 0; i < count; ++i) {
      work(i);
      take(i);
    }
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    {
      std::unique_lock<std::mutex> lock(mu);
      finished.wait(lock, [&] { return done[i] != 0; });
    }
    take(i);
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace qx
