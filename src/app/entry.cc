#include "app/entry.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/dispatcher.h"
#include "base/env_map.h"
#include "base/file_io.h"
#include "base/log.h"
#include "base/options.h"
#include "forms/preset_addon.h"
#include "xmlpipe/tag_space.h"

extern char** environ;

namespace qx {

namespace {

/// Reads all of stdin into `*doc`; false with the error when reading fails.
bool ReadStdin(std::string* doc, std::string* err) {
  // Sized once for a regular file, so that the document's buffer is
  // written once.
  struct stat st;
  if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    doc->reserve(static_cast<size_t>(st.st_size));
  return ReadToEnd(STDIN_FILENO, "/dev/stdin", doc, err);
}

/// Shared by the main task and the reader task of the normal mode.
struct Deadline {
  std::mutex mu;
  std::condition_variable cv;
  bool read = false;  ///< stdin is read: the time limit no longer applies
  bool done = false;  ///< the reader task has finished
};

/// The normal mode: read the request within 2 seconds, then serve it.
void mainSTDIN(const Relay& relay) {
  // The reader task outlives a time-out until the process ends, so the
  // shared state is never destroyed.
  static Deadline deadline;
  std::thread([relay] {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    std::string doc, err;
    if (!ReadStdin(&doc, &err))
      WriteAll(STDERR_FILENO, "Ошибка при получении данных: " + err + "\n");
    {
      std::lock_guard<std::mutex> lock(deadline.mu);
      deadline.read = true;
    }
    if (options().sendDataToServer) {
      if (auto failure = relay.forward(doc, env))
        WriteAll(STDERR_FILENO, "Ошибка при отправке данных на сервер: " + *failure + "\n");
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
    WriteAll(STDERR_FILENO, "Таймаут: данных в stdin нет.\n");
    return;
  }
  deadline.cv.wait(lock, [] { return deadline.done; });
}

}  // namespace

void processDataSTDIN(const std::string& doc, const std::vector<std::string>& env) {
  EnvMap map = EnvMap::FromList(env);
  WriteAll(STDOUT_FILENO, RemoveSpaceBetweenTags(processDataFromXML(doc, map)));
}

int Main(Host h, const Relay& relay, int argc, char** argv) {
  // A reader that goes away (the panel, a relay, a tool) makes our write
  // fail with EPIPE rather than end the process. SIGCHLD ignored by
  // whoever started us would have every child reaped before we learn how
  // it ended.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGCHLD, SIG_DFL);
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
    case ParseOutcome::kHelp: WriteAll(STDERR_FILENO, message); return 0;
    case ParseOutcome::kBad: WriteAll(STDERR_FILENO, message); return 2;
  }

  if (opts.initPlugin) {
    SetOptions(opts);
    InitPlugin();
    return 0;
  }
  opts.sendDataToServer = relay.another_instance_running();
  SetOptions(opts);
  if (opts.debug && opts.sendDataToServer) {
    WriteAll(STDOUT_FILENO, "Процесс с параметром -debug уже запущен. Завершаем работу.\n");
    return 1;
  }
  if (opts.debug) relay.start_server(processDataFromXML);

  mainSTDIN(relay);
  CloseLog();
  return 0;
}

}  // namespace qx
