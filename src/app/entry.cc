#include "app/entry.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "app/dispatcher.h"
#include "app/env_map.h"
#include "app/log.h"
#include "app/options.h"
#include "forms/preset_addon.h"
#include "limits/sliders.h"
#include "relay/relay.h"
#include "tools/mgrctl.h"

extern char** environ;

namespace qx {

namespace {

void WriteOut(int fd, std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    s.remove_prefix(static_cast<size_t>(n));
  }
}

bool IsTagSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

/// Reads all of stdin into `*doc`; false with the error when reading fails.
bool ReadStdin(std::string* doc, std::string* err) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      doc->append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      return true;
    } else if (errno != EINTR) {
      *err = std::string("read /dev/stdin: ") + std::strerror(errno);
      return false;
    }
  }
}

/// Shared by the main task and the reader task of the normal mode.
struct Deadline {
  std::mutex mu;
  std::condition_variable cv;
  bool read = false;  ///< stdin is read: the time limit no longer applies
  bool done = false;  ///< the reader task has finished
};

/// The normal mode: read the request within 2 seconds, then serve it.
void mainSTDIN() {
  // The reader task outlives a time-out until the process ends, so the
  // shared state is never destroyed.
  static Deadline deadline;
  std::thread([] {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    std::string doc, err;
    if (!ReadStdin(&doc, &err))
      WriteOut(STDERR_FILENO, "Ошибка при получении данных: " + err + "\n");
    {
      std::lock_guard<std::mutex> lock(deadline.mu);
      deadline.read = true;
    }
    if (options().sendDataToServer) {
      if (auto failure = processDataHTTP(doc, env))
        WriteOut(STDERR_FILENO, "Ошибка при отправке данных на сервер: " + *failure + "\n");
    } else {
      processDataSTDIN(doc, env);
    }
    std::lock_guard<std::mutex> lock(deadline.mu);
    deadline.done = true;
    deadline.cv.notify_all();
  }).detach();

  std::unique_lock<std::mutex> lock(deadline.mu);
  if (!deadline.cv.wait_for(lock, std::chrono::seconds(2),
                            [] { return deadline.read || deadline.done; })) {
    WriteOut(STDERR_FILENO, "Таймаут: данных в stdin нет.\n");
    return;
  }
  deadline.cv.wait(lock, [] { return deadline.done; });
}

}  // namespace

std::string RemoveSpaceBetweenTags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i++];
    out.push_back(c);
    if (c != '>') continue;
    size_t j = i;
    while (j < text.size() && IsTagSpace(text[j])) ++j;
    if (j > i && j < text.size() && text[j] == '<') i = j;
  }
  return out;
}

void processDataSTDIN(const std::string& doc, const std::vector<std::string>& env) {
  EnvMap map = EnvMap::FromList(env);
  WriteOut(STDOUT_FILENO, RemoveSpaceBetweenTags(processDataFromXML(doc, map)));
}

int Main(Host h, int argc, char** argv) {
  SetHost(std::move(h));
  std::string err;
  if (!OpenLog(host().Path(paths::kLog), &err)) {
    PlainLog("Не удалось открыть файл для логирования: " + err);
    return 1;
  }

  Options opts;
  std::string message;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  switch (ParseOptions(argc > 0 ? argv[0] : "qx-isp-plugin", args, &opts, &message)) {
    case ParseOutcome::kOk: break;
    case ParseOutcome::kHelp: WriteOut(STDERR_FILENO, message); return 0;
    case ParseOutcome::kBad: WriteOut(STDERR_FILENO, message); return 2;
  }

  if (opts.initPlugin) {
    SetOptions(opts);
    SQLFilesExistOrCreate(qxBlocksInit(), true);
    MgrctlExit();
    return 0;
  }
  opts.sendDataToServer = isAnotherInstanceRunning();
  SetOptions(opts);
  if (opts.debug && opts.sendDataToServer) {
    WriteOut(STDOUT_FILENO, "Процесс с параметром -debug уже запущен. Завершаем работу.\n");
    return 1;
  }
  if (opts.debug) StartDebugServer();

  mainSTDIN();
  CloseLog();
  return 0;
}

}  // namespace qx
