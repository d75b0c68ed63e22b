// The debug relay for the executable the panel starts. The relay's HTTP
// side (cpp-httplib, sockets, the C library's address conversion and with
// it the name service) stays out of that executable, which every panel
// request starts: the relay lives in a sibling executable (this
// executable's path followed by "-relay") that is started only when a
// debug server is asked for or already runs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "base/log.h"
#include "base/options.h"
#include "relay/relay.h"

extern char** environ;

namespace qx {

namespace {

/// The relay executable beside this one, or empty with `*err` set.
std::string RelayPath(std::string* err) {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    *err = std::string("readlink /proc/self/exe: ") + std::strerror(errno);
    return {};
  }
  return std::string(self, static_cast<size_t>(n)) + "-relay";
}

std::string Flag(const char* name, bool value) {
  return std::string("-") + name + (value ? "=true" : "=false");
}

}  // namespace

void StartDebugServer(DocumentProcessor) {
  std::string err;
  std::string relay = RelayPath(&err);
  if (!relay.empty()) {
    const Options& o = options();
    std::string args[] = {relay, "-debug", Flag("xml", o.printXml), Flag("var", o.printVar),
                          Flag("req", o.printReq)};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                    args[4].data(), nullptr};
    ::execve(relay.c_str(), argv, environ);
    err = "exec " + relay + ": " + std::strerror(errno);
  }
  PlainLog("Could not start server: " + err);
  ::_exit(1);
}

std::optional<std::string> processDataHTTP(const std::string& doc, const std::vector<std::string>&) {
  // The relay executable inherits this process's environment, which is
  // the list it would send, and takes the document on its stdin.
  std::string err;
  std::string relay = RelayPath(&err);
  if (relay.empty()) return "ошибка отправки данных на сервер: " + err;
  int in[2];
  if (::pipe2(in, O_CLOEXEC) != 0)
    return std::string("ошибка отправки данных на сервер: ") + std::strerror(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  char* argv[] = {relay.data(), nullptr};
  pid_t pid;
  const int rc = posix_spawn(&pid, relay.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  if (rc != 0) {
    ::close(in[1]);
    return "ошибка отправки данных на сервер: exec " + relay + ": " + std::strerror(rc);
  }
  std::string_view rest = doc;
  while (!rest.empty()) {
    const ssize_t n = ::write(in[1], rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the relay reports what it did not get
    rest.remove_prefix(static_cast<size_t>(n));
  }
  ::close(in[1]);
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return std::nullopt;
}

}  // namespace qx
