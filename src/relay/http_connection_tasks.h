// The debug server's connections as httplib hands them out: a task
// (thread) for each, at most a bound of them at once, and a deadline for
// reading each one's request. Only the relay executables link it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include <httplib.h>

namespace qx {

/// httplib's task queue for the debug server: a task (thread) for each
/// connection, at most a bound of them at once, the rest waiting in turn;
/// and a deadline for reading each request, by which a connection that
/// has not sent its whole request is shut down.
class ConnectionTasks : public httplib::TaskQueue {
 public:
  ConnectionTasks(size_t bound, std::chrono::seconds deadline);
  ~ConnectionTasks() override;

  /// Notes `sock`, just accepted, as the connection of the next task;
  /// returns it. Called on the thread that accepts and enqueues.
  static int Accepted(int sock);
  /// Notes, on a connection's task, that its request has been read.
  static void RequestRead();

  void enqueue(std::function<void()> fn) override;
  void shutdown() override {}

 private:
  struct Connection {
    int fd = -1;
    std::chrono::steady_clock::time_point deadline;
    std::atomic<bool> read = false;
    bool cut = false;
  };
  struct Task {
    std::function<void()> fn;
    int fd;
  };

  /// Runs `task`, then the waiting ones, on this thread.
  void Work(Task task);
  /// Shuts down the connections past their deadline, until destroyed.
  void Watch();

  static inline int accepted_ = -1;
  static inline thread_local Connection* current_ = nullptr;

  const size_t bound_;
  const std::chrono::seconds deadline_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stop_ = false;
  size_t running_ = 0;
  std::deque<Task> waiting_;
  std::list<Connection*> reading_;
  std::thread watcher_;
};

}  // namespace qx
