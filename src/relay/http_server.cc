// The debug server, on cpp-httplib: listens on the loopback address,
// writes the files that tell the instances the panel starts where it is,
// and serves their forwarded requests. Only the relay executables link it;
// the executables the panel starts exec their relay sibling instead
// (launch.cc).
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include <httplib.h>

#include "base/env_map.h"
#include "base/file_io.h"
#include "base/host.h"
#include "base/log.h"
#include "base/options.h"
#include "relay/forwarded_request.h"
#include "relay/http_connection_tasks.h"
#include "relay/http_long_queue_server.h"
#include "relay/http_loopback.h"
#include "relay/instance.h"
#include "relay/own_file.h"
#include "relay/password.h"
#include "relay/printout.h"
#include "relay/relay.h"
#include "relay/relay_phrases.h"
#include "xmlpipe/tag_space.h"

namespace qx {

namespace {

/// The largest request body the server reads; a panel document of tens of
/// megabytes still fits.
constexpr size_t kMaxBody = size_t{64} << 20;

/// How many connections are served at once; later ones wait their turn.
/// Only our own user's connections get this far.
constexpr size_t kMaxConnections = 64;

/// How long a connection may take to send its whole request: our
/// forwarders send it at once.
constexpr std::chrono::seconds kRequestDeadline(30);

/// The server's password; empty when none could be made. Set before the
/// server starts and only read afterwards.
std::string server_password;

/// What serves each forwarded request. Set before the server starts.
RequestHandler serve_request;

std::mutex stdout_mu;

/// Prints `text` on stdout in one piece: the printouts of concurrent
/// requests interleave only as whole groups of lines.
void PrintOut(std::string_view text) {
  std::lock_guard<std::mutex> lock(stdout_mu);
  WriteAll(STDOUT_FILENO, text);
}

void ListenSocketOptions(int sock) {
  SetCloseOnExec(sock);
  const int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void Refuse(httplib::Response& res, int status, std::string_view message) {
  res.status = status;
  res.set_content(std::string(message) + "\n", "text/plain; charset=utf-8");
}

/// Serves one forwarded request whose body is `body`, or null when the
/// body could not be read. Each copy of the document is let go as soon as
/// the next one is made: the body once it is read, the message once it is
/// processed.
void ServeForwarded(std::string* body, httplib::Response& res) {
  if (body == nullptr) return Refuse(res, 400, "Unable to read input");
  ForwardedRequest req;
  const DecodeStatus decoded = DecodeForwardedRequest(*body, &req);
  std::string().swap(*body);
  if (decoded == DecodeStatus::kNotAnObject) return Refuse(res, 400, "Invalid JSON format");
  const Lang lang = options().console_lang;
  if (!req.has_password) PlainLog(Say(RelayPhrase::kNoPassword, lang));
  if (!req.has_message) PlainLog(Say(RelayPhrase::kNoMessage, lang));
  if (!req.has_env) PlainLog(Say(RelayPhrase::kNoEnvironment, lang));
  if (decoded == DecodeStatus::kEnvNotStrings) return Refuse(res, 400, "Invalid JSON format");
  if (!PasswordMatches(server_password, req.password)) return Refuse(res, 403, "Access Denied");

  if (options().print_var) PrintOut(VarPrintout(req.env));
  EnvMap env = EnvMap::FromList(req.env);
  std::string doc = serve_request(req.message, env);
  std::string().swap(req.message);
  if (options().print_xml) PrintOut("Processed data: " + doc + "\n");
  if (options().print_req) PrintOut(ReqPrintout(env));
  res.body = RemoveSpaceBetweenTags(std::move(doc));
  res.set_header("Content-Type", "text/plain");
}

/// Writes the PID file, then the password file: only once the server
/// listens, since they tell the instances the panel starts that there is
/// a server to forward to. Says on stdout what fails; false when the
/// server cannot go on. A password that cannot be made leaves the server
/// running without one, refusing every request.
bool WriteServerFiles(Lang lang) {
  std::string err;
  // A new file rather than new content: a forwarder that has just found
  // the old file stale can tell that this one is not it.
  if (!ReplaceOwnFile(host().Path(paths::kPidFile), std::to_string(::getpid()), &err)) {
    PrintOut(SayWith(RelayPhrase::kPidFileNotWritten, lang, {err}) + "\n");
    return false;
  }
  std::string pwd;
  if (!GeneratePassword(16, &pwd, &err)) {
    PrintOut(SayWith(RelayPhrase::kPasswordNotMade, lang, {err}) + "\n");
    return true;
  }
  if (!WriteOwnFile(host().Path(paths::kPwdFile), pwd, &err)) {
    PrintOut(SayWith(RelayPhrase::kPasswordFileNotWritten, lang, {err}) + "\n");
    return false;
  }
  server_password = pwd;
  return true;
}

}  // namespace

int StartDebugServer(RequestHandler serve) {
  serve_request = serve;
  // Never destroyed: tasks may still be serving when it stops, and the
  // process ends once this returns.
  static LongQueueServer server;
  server.set_socket_options(ListenSocketOptions);
  // Headers and body go out in separate writes: without this the body
  // waits for the client's delayed acknowledgement.
  server.set_tcp_nodelay(true);
  server.set_payload_max_length(kMaxBody);
  // One request per connection, as the forwarders send; each connection
  // is served by a task of its own.
  server.set_keep_alive_max_count(1);
  server.new_task_queue = [] { return new ConnectionTasks(kMaxConnections, kRequestDeadline); };
  // Every path and every method httplib can route. GET, HEAD and OPTIONS
  // come without a body; the others are read here, so that a body that
  // cannot be read gets its own answer.
  const auto without_body = [](const httplib::Request& req, httplib::Response& res) {
    ConnectionTasks::RequestRead();
    std::string body = req.body;
    ServeForwarded(&body, res);
  };
  const auto with_body = [](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& read) {
    // Room for the whole body and the reader's padding at once: no copy on
    // the way (the length is our own user's, and capped).
    std::string body;
    body.reserve(std::min<uint64_t>(req.get_header_value<uint64_t>("Content-Length"), kMaxBody) +
                 kJsonPadding);
    // A multipart body is only ever handed out in parts.
    const bool ok = !req.is_multipart_form_data() && read([&body](const char* data, size_t n) {
      if (n > kMaxBody - body.size()) return false;
      body.append(data, n);
      return true;
    });
    ConnectionTasks::RequestRead();
    ServeForwarded(ok ? &body : nullptr, res);
  };
  const std::string any = ".*";
  server.Get(any, without_body).Options(any, without_body);
  server.Post(any, with_body).Put(any, with_body).Patch(any, with_body).Delete(any, with_body);

  const Lang lang = options().console_lang;
  const int port = host().debug_port;
  const std::string where = "listen tcp " + std::string(kLoopback) + ":" + std::to_string(port);
  errno = 0;
  if (!server.bind_to_port(kLoopback, port, kNumericOnly)) {
    const int e = errno;
    // Our own user's listener there is a debug server that runs, or one
    // that is starting and has not written its files yet.
    if (e == EADDRINUSE && OurUserListensOn(port)) {
      PrintOut(std::string(Say(RelayPhrase::kDebugAlreadyRunning, lang)) + "\n");
      return 1;
    }
    PlainLog(SayWith(RelayPhrase::kServerNotStarted, lang,
                     {e != 0 ? SysError(where, e) : where + ": cannot listen"}));
    return 1;
  }
  server.LengthenQueue();
  if (!WriteServerFiles(lang)) return 1;
  PrintOut(std::string(Say(RelayPhrase::kDebugModeOn, lang)) + "\n");
  PrintOut(SayWith(RelayPhrase::kServerStarting, lang, {std::to_string(port)}) + "\n");
  server.listen_after_bind();
  PlainLog(SayWith(RelayPhrase::kServerNotStarted, lang, {"the server stopped"}));
  return 1;
}

}  // namespace qx
