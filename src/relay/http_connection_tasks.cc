/*
 * Runs each connection's handler on a detached thread while fewer than the bound are running, and
 * queues the rest for those threads to take up as they finish. Accepted leaves the socket for the
 * enqueue that follows it on the same thread. Work lists its connection for the watcher thread,
 * which shuts down those still unread at their deadline; mu_ guards the queue, the count and that
 * list.
 */
#include "relay/http_connection_tasks.h"

#include <sys/socket.h>

#include <memory>
#include <system_error>
#include <utility>

namespace qx {

ConnectionTasks::ConnectionTasks(size_t bound, std::chrono::seconds deadline)
    : bound_(bound), deadline_(deadline), watcher_([this] { Watch(); }) {}

ConnectionTasks::~ConnectionTasks() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  watcher_.join();
}

int ConnectionTasks::Accepted(int sock) {
  accepted_ = sock;
  return sock;
}

void ConnectionTasks::RequestRead() {
  if (current_ != nullptr) current_->read = true;
}

void ConnectionTasks::enqueue(std::function<void()> fn) {
  Task task = {std::move(fn), std::exchange(accepted_, -1)};
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (running_ >= bound_) {
      waiting_.push_back(std::move(task));
      return;
    }
    ++running_;
  }
  // Held outside the lambda so that a failed thread start leaves the task here to be queued.
  auto held = std::make_unique<Task>(std::move(task));
  try {
    std::thread([this, t = held.get()] {
      Work(std::move(*t));
      delete t;
    }).detach();
    held.release();
    return;
  } catch (const std::system_error&) {
  }
  // No thread to be had: the connection waits for a running task, or,
  // when there is none, is served on the accepting thread.
  std::unique_lock<std::mutex> lock(mu_);
  waiting_.push_front(std::move(*held));
  // Gives back the slot; if others still run, one will find this task, since Work checks the queue
  // under mu_ before it gives up its own slot.
  if (--running_ > 0) return;
  ++running_;
  task = std::move(waiting_.front());
  waiting_.pop_front();
  lock.unlock();
  Work(std::move(task));
}

void ConnectionTasks::Work(Task task) {
  for (;;) {
    Connection conn;
    conn.fd = task.fd;
    // Counted from here, so time spent waiting in the queue does not use up the deadline.
    conn.deadline = std::chrono::steady_clock::now() + deadline_;
    std::list<Connection*>::iterator entry;
    {
      std::lock_guard<std::mutex> lock(mu_);
      entry = reading_.insert(reading_.end(), &conn);
    }
    current_ = &conn;
    task.fn();
    current_ = nullptr;
    std::lock_guard<std::mutex> lock(mu_);
    reading_.erase(entry);
    if (waiting_.empty()) {
      --running_;
      return;
    }
    task = std::move(waiting_.front());
    waiting_.pop_front();
  }
}

void ConnectionTasks::Watch() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!stop_) {
    // Bounds the delay past a deadline to about 250 ms.
    wake_.wait_for(lock, std::chrono::milliseconds(250));
    const auto now = std::chrono::steady_clock::now();
    for (Connection* conn : reading_) {
      if (conn->fd < 0 || conn->cut || conn->read || now < conn->deadline) continue;
      // Its reads end at once; httplib answers it and closes it.
      ::shutdown(conn->fd, SHUT_RDWR);
      conn->cut = true;
    }
  }
}

}  // namespace qx
