/*
 * Counts refusals on the calling thread and prints them from one detached thread, which the first
 * call to Note starts; the two share a count and the latest reason under one mutex.
 */
#include "relay/http_refusal_report.h"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "base/log.h"
#include "base/options.h"
#include "relay/relay_phrases.h"

namespace qx {

void RefusalReport::Note(const std::string& why) {
  bool first;
  {
    std::lock_guard<std::mutex> lock(mu_);
    first = count_++ == 0;
    last_ = why;
  }
  // Only the step from 0 to 1 can end the wait in Report; later refusals find count_ already above
  // 0 and need no wake-up.
  if (first) noted_.notify_one();
  std::call_once(started_, [] {
    try {
      std::thread(Report).detach();
    } catch (const std::system_error&) {
      // No thread to be had: the refusals go unsaid, and accepting goes on.
    }
  });
}

void RefusalReport::Report() {
  for (;;) {
    std::unique_lock<std::mutex> lock(mu_);
    noted_.wait(lock, [] { return count_ > 0; });
    const uint64_t count = std::exchange(count_, 0);
    const std::string last = std::move(last_);
    lock.unlock();
    const Lang lang = options().console_lang;
    PlainLog(count == 1
                 ? SayWith(RelayPhrase::kConnectionRefused, lang, {last})
                 : SayWith(RelayPhrase::kConnectionsRefused, lang, {std::to_string(count), last}));
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

}  // namespace qx
