#include "app/entry.h"

#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "app/app_phrases.h"
#include "app/command_line.h"
#include "app/dispatcher.h"
#include "app/self_check.h"
#include "base/env_map.h"
#include "base/file_io.h"
#include "base/log.h"
#include "base/options.h"
#include "forms/preset_addon.h"
#include "relay/answer.h"
#include "relay/relay.h"
#include "relay/relay_phrases.h"
#include "xmlpipe/tag_space.h"

extern char** environ;

namespace qx {

namespace {

/// Reads all of stdin into `*doc` before `deadline`. False when it has
/// not reached its end by then (`*end` says kTimedOut) or reading fails,
/// with the error in `*err` (what was read stays in `*doc`).
bool ReadStdinBefore(std::chrono::steady_clock::time_point deadline, std::string* doc,
                     ReadEnd* end, std::string* err) {
  // Sized once for a regular file, so that the document's buffer is
  // written once (the byte more reads its end).
  struct stat st;
  if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    doc->reserve(static_cast<size_t>(st.st_size) + 1);
  StringSink sink(doc);
  return ReadToEnd(STDIN_FILENO, {.name = "/dev/stdin", .deadline = deadline}, &sink, end, err);
}

/// The normal mode's work once the request is read: builds the request
/// environment, runs the document processor and prints the answer.
void AnswerRequest(const std::string& doc, const std::vector<std::string>& env) {
  EnvMap map = EnvMap::FromList(env);
  PrintAnswer(RemoveSpaceBetweenTags(ProcessDocument(doc, map)));
}

/// The normal mode: read the request within 2 seconds, then serve it,
/// however long that takes, or forward it to the debug server when
/// `forward`. A stdin that was closed at start (and is now /dev/null) is
/// said to have failed, and serves an empty document.
void ServeStdin(bool stdin_closed, bool forward) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  std::string doc, err;
  ReadEnd end = ReadEnd::kFailed;
  if (stdin_closed) {
    err = SysError("read /dev/stdin", EBADF);
  } else if (ReadStdinBefore(deadline, &doc, &end, &err)) {
    end = ReadEnd::kEnd;
  }
  if (end == ReadEnd::kTimedOut) {
    WriteAll(STDERR_FILENO, "Таймаут: данных в stdin нет.\n");
    return;
  }
  if (end != ReadEnd::kEnd) {
    LogError("request not read", {Str("error", err)});
    WriteAll(STDERR_FILENO, "Ошибка при получении данных: " + err + "\n");
  }
  if (forward) {
    std::string failure;
    if (!ForwardToDebugServer(doc, env, &failure))
      WriteAll(STDERR_FILENO, "Ошибка при отправке данных на сервер: " + failure + "\n");
  } else {
    AnswerRequest(doc, env);
  }
}

}  // namespace

int Main(Host h, int argc, char** argv) {
  // One heap for every thread: each further malloc arena reserves 64 MiB
  // of address space, and the threads that ask the panel for several
  // users' forms at once would otherwise take a good part of the 192 MiB
  // a request keeps within.
  mallopt(M_ARENA_MAX, 1);
  // A reader that goes away (the panel, a relay, a tool) makes our write
  // fail with EPIPE rather than end the process. SIGCHLD ignored by
  // whoever started us would have every child reaped before we learn how
  // it ended.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGCHLD, SIG_DFL);
  std::string err;
  // Started with a standard stream closed, the log would take its number
  // and receive the answer or the diagnostics.
  bool stdin_closed;
  if (!OpenStandardDescriptors(&stdin_closed, &err)) {
    PlainLog(err);
    return 1;
  }
  SetHost(std::move(h));
  Options opts;
  std::string message;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // What an administrator starts speaks the locale's language; what the
  // panel starts, Russian.
  const Lang locale = TerminalLang();
  const ParseOutcome parsed =
      ParseOptions(argc > 0 ? argv[0] : "qx-isp-plugin", args, &opts, &message, locale);
  if (parsed != ParseOutcome::kOk || StartedByHand(opts)) opts.console_lang = locale;
  SetOptions(opts);
  // -version and -check open no log: -check reports on the log, and
  // changes nothing, not even by creating it.
  if (parsed == ParseOutcome::kOk && opts.version) {
    WriteAll(STDOUT_FILENO, QX_PROGRAM_NAME " " QX_VERSION "\n");
    return 0;
  }
  if (parsed == ParseOutcome::kOk && opts.check) return SelfCheck();
  if (!OpenLog(host().Path(paths::kLog), &err)) {
    PlainLog(SayWith(AppPhrase::kLogNotOpened, opts.console_lang, {err}));
    return 1;
  }
  switch (parsed) {
    case ParseOutcome::kOk: break;
    case ParseOutcome::kHelp: WriteAll(STDERR_FILENO, message); return 0;
    case ParseOutcome::kBad: WriteAll(STDERR_FILENO, message); return 2;
  }

  if (opts.init_plugin) return InitPlugin() ? 0 : 1;
  // While a debug server runs, it serves the request, and a second one is
  // refused.
  const bool server_runs = DebugServerRunning();
  if (opts.debug && server_runs) {
    WriteAll(STDOUT_FILENO,
             std::string(Say(RelayPhrase::kDebugAlreadyRunning, opts.console_lang)) + "\n");
    return 1;
  }
  if (opts.debug) return StartDebugServer(ProcessDocument);

  ServeStdin(stdin_closed, server_runs);
  CloseLog();
  return 0;
}

}  // namespace qx
