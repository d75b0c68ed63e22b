#include "base/parallel.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include "base/seccomp_for_test.h"

namespace qx {
namespace {

/// Waits until `ready` holds, for at most ten seconds; false on timeout.
template <typename F>
bool AwaitTrue(F ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(ParallelInOrder, TakesEveryResultInOrderOnTheCallingThread) {
  constexpr size_t kCount = 40;
  std::vector<size_t> results(kCount), taken;
  std::atomic<bool> last_done = false, timed_out = false;
  std::vector<std::thread::id> takers;
  ParallelInOrder(
      kCount, 4,
      [&](size_t i) {
        // The first piece ends only after a later one: results come in
        // out of order.
        if (i == 0 && !AwaitTrue([&] { return last_done.load(); })) timed_out = true;
        results[i] = i * i + 1;
        if (i == 6) last_done = true;
      },
      [&](size_t i) {
        EXPECT_EQ(results[i], i * i + 1) << i;
        taken.push_back(i);
        takers.push_back(std::this_thread::get_id());
      });
  EXPECT_FALSE(timed_out);
  ASSERT_EQ(taken.size(), kCount);
  for (size_t i = 0; i < kCount; ++i) {
    EXPECT_EQ(taken[i], i);
    EXPECT_EQ(takers[i], std::this_thread::get_id());
  }
}

TEST(ParallelInOrder, RunsUpToTheBoundAtOnceAndNoMore) {
  struct Case {
    size_t count, bound, busiest;
  } cases[] = {{32, 4, 4}, {3, 8, 3}, {5, 1, 1}, {0, 4, 0}};
  for (const Case& c : cases) {
    std::atomic<size_t> active = 0, busiest = 0, calls = 0;
    std::atomic<bool> timed_out = false;
    ParallelInOrder(
        c.count, c.bound,
        [&](size_t i) {
          const size_t now = ++active;
          for (size_t seen = busiest; now > seen && !busiest.compare_exchange_weak(seen, now);) {
          }
          // The first pieces wait for each other: only threads of their own
          // can get them all this far at once.
          if (i < c.busiest && !AwaitTrue([&] { return busiest.load() >= c.busiest; }))
            timed_out = true;
          ++calls;
          --active;
        },
        [](size_t) {});
    EXPECT_FALSE(timed_out) << c.count << "/" << c.bound;
    EXPECT_EQ(busiest, c.busiest) << c.count << "/" << c.bound;
    EXPECT_EQ(calls, c.count) << c.count << "/" << c.bound;
  }
}

TEST(ParallelInOrder, WithoutThreadsTheCallerDoesTheWork) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child exits 0 when every piece was worked and taken in turn on
    // its only thread.
    if (!WithoutThreads()) ::_exit(2);
    try {
      std::thread([] {}).join();
      ::_exit(3);
    } catch (const std::system_error&) {
    }
    const std::thread::id self = std::this_thread::get_id();
    std::vector<size_t> order;
    bool elsewhere = false;
    ParallelInOrder(
        5, 4,
        [&](size_t i) {
          elsewhere = elsewhere || std::this_thread::get_id() != self;
          order.push_back(2 * i);
        },
        [&](size_t i) { order.push_back(2 * i + 1); });
    const std::vector<size_t> want = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ::_exit(!elsewhere && order == want ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

}  // namespace
}  // namespace qx
