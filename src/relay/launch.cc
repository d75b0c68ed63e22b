// The debug relay for the executable the panel starts. The relay's HTTP
// side (cpp-httplib, sockets, the C library's address conversion and with
// it the name service) stays out of that executable, which every panel
// request starts: the relay lives in a sibling executable (this
// executable's path followed by "-relay") that is started only when a
// debug server is asked for or already runs.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "base/file_io.h"
#include "base/log.h"
#include "base/options.h"
#include "base/process.h"
#include "relay/instance.h"
#include "relay/relay.h"
#include "relay/relay_phrases.h"

extern char** environ;

namespace qx {

namespace {

std::string Flag(const char* name, bool value) {
  return std::string("-") + name + (value ? "=true" : "=false");
}

}  // namespace

int StartDebugServer(RequestHandler) {
  // The relay executable serves with its own document processor.
  std::string err;
  std::string relay = RelayExecutable(&err);
  if (!relay.empty()) {
    const Options& o = options();
    std::string args[] = {relay, "-debug", Flag("xml", o.print_xml), Flag("var", o.print_var),
                          Flag("req", o.print_req)};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                    args[4].data(), nullptr};
    ::execve(relay.c_str(), argv, environ);
    err = SysError("exec " + relay);
  }
  PlainLog(SayWith(RelayPhrase::kServerNotStarted, options().console_lang, {err}));
  return 1;
}

bool ForwardToDebugServer(const std::string& doc, const std::vector<std::string>&,
                          std::string* failure) {
  // Whatever fails here fails the sending of the request.
  const auto fail = [failure](const std::string& why) {
    *failure = "ошибка отправки данных на сервер: " + why;
    return false;
  };
  // The relay executable inherits this process's environment, which is
  // the list it would send, and takes the document on its stdin.
  std::string err;
  std::string relay = RelayExecutable(&err);
  if (relay.empty()) return fail(err);
  Process p;
  const ProcessIo io = {.feed_stdin = true, .read_stdout = false, .null_stderr = false};
  if (!p.Start({relay}, io, &err)) return fail("exec " + relay + ": " + err);
  // A relay that stops reading reports what it did not get.
  const bool fed = p.Communicate(doc, {}, nullptr, &err);
  int status = 0;
  if (!p.Wait(&status, &err)) return fail("wait " + relay + ": " + err);
  // The relay prints the answer, or its own message, and exits 0; anything
  // else ended it before it could.
  if (WIFSIGNALED(status)) return fail(relay + ": " + strsignal(WTERMSIG(status)));
  if (WEXITSTATUS(status) != 0)
    return fail(relay + ": exit status " + std::to_string(WEXITSTATUS(status)));
  if (!fed) return fail(err);
  return true;
}

}  // namespace qx
