// The debug relay's HTTP side: the server and the forwarding client, on
// cpp-httplib. Only the relay executables link it (see launch.cc).
#include "relay/relay.h"

#include <fcntl.h>
#include <netdb.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string_view>

#include <httplib.h>

#include "base/env_map.h"
#include "base/file_io.h"
#include "base/host.h"
#include "base/log.h"
#include "base/options.h"
#include "relay/forwarded_request.h"
#include "relay/own_file.h"
#include "relay/password.h"
#include "relay/printout.h"
#include "xmlpipe/tag_space.h"

// httplib takes connections with accept(2), which makes descriptors without
// close-on-exec. The server runs tools while other connections are open,
// and no tool may inherit one, so the program defines accept itself: the
// linker binds httplib's call to this definition rather than the C
// library's, and it sets the flag in the same call.
extern "C" int accept(int fd, sockaddr* addr, socklen_t* len) {
  return ::accept4(fd, addr, len, SOCK_CLOEXEC);
}

namespace qx {

namespace {

/// The only address the server listens on and the forwarders connect to.
/// Always numeric: the address and the port are converted without asking
/// the resolver or the name service (a static executable must not load
/// the host's name service modules).
constexpr char kLoopback[] = "127.0.0.1";
constexpr int kNumericOnly = AI_NUMERICHOST | AI_NUMERICSERV;

/// The largest request body the server reads; a panel document of tens of
/// megabytes still fits.
constexpr size_t kMaxBody = size_t{64} << 20;

/// Stands for "no time limit" in the forwarder's exchange: httplib needs a
/// number of seconds, and a week is more than any request takes.
constexpr time_t kNoLimit = 7 * 24 * 3600;

/// The server's password; empty when none could be made. Set before the
/// server starts and only read afterwards.
std::string Pwd;

/// What serves each forwarded request. Set before the server starts.
DocumentProcessor Process;

std::mutex stdout_mu;

/// Prints `text` on stdout in one piece: the printouts of concurrent
/// requests interleave only as whole groups of lines.
void PrintOut(std::string_view text) {
  std::lock_guard<std::mutex> lock(stdout_mu);
  WriteAll(STDOUT_FILENO, text);
}

void SetCloseOnExec(int sock) { ::fcntl(sock, F_SETFD, FD_CLOEXEC); }

void ListenSocketOptions(int sock) {
  SetCloseOnExec(sock);
  const int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

/// httplib's server with a listen queue long enough for a burst of panel
/// requests: httplib's own holds 5 connections, and a connection beyond
/// that waits a second for the client to try again.
class RelayServer : public httplib::Server {
 public:
  /// Lengthens the listen queue of the bound socket to the system's limit.
  void LengthenQueue() { ::listen(svr_sock_, SOMAXCONN); }
};


bool readPasswordFromFile(const std::string& path, std::string* content, std::string* err) {
  return ReadOwnFile(path, content, err);
}

void Refuse(httplib::Response& res, int status, std::string_view message) {
  res.status = status;
  res.set_content(std::string(message) + "\n", "text/plain; charset=utf-8");
}

/// Serves one forwarded request whose body is `body`, or null when the
/// body could not be read.
void catHandler(const std::string* body, httplib::Response& res) {
  if (body == nullptr) return Refuse(res, 400, "Unable to read input");
  ForwardedRequest req;
  const DecodeStatus decoded = DecodeForwardedRequest(*body, &req);
  if (decoded == DecodeStatus::kNotAnObject) return Refuse(res, 400, "Invalid JSON format");
  if (!req.has_password) PlainLog("Пароль не найден или имеет неверный тип");
  if (!req.has_message) PlainLog("Сообщение не найдено или имеет неверный тип");
  if (!req.has_env) PlainLog("Переменные окружения не найдены или имеют неверный тип");
  if (decoded == DecodeStatus::kEnvNotStrings) return Refuse(res, 400, "Invalid JSON format");
  if (!PasswordMatches(Pwd, req.password)) return Refuse(res, 403, "Access Denied");

  if (options().printVar) PrintOut(VarPrintout(req.env));
  EnvMap env = EnvMap::FromList(req.env);
  const std::string doc = Process(req.message, env);
  if (options().printXml) PrintOut("Processed data: " + doc + "\n");
  if (options().printReq) PrintOut(ReqPrintout(env));
  res.set_content(RemoveSpaceBetweenTags(doc), "text/plain");
}

}  // namespace

void writePID() {
  std::string err;
  // A new file rather than new content: a forwarder that has just found
  // the old file stale can tell that this one is not it.
  if (!ReplaceOwnFile(host().Path(paths::kPidFile), std::to_string(::getpid()), &err)) {
    PrintOut("Ошибка записи PID: " + err + "\n");
    ::_exit(1);
  }
}

void writePWD() {
  std::string pwd, err;
  if (!generatePassword(16, &pwd, &err)) {
    PrintOut("Ошибка: " + err + "\n");
    return;
  }
  if (!WriteOwnFile(host().Path(paths::kPwdFile), pwd, &err)) {
    PrintOut("Ошибка записи PWD: " + err + "\n");
    ::_exit(1);
  }
  Pwd = pwd;
}

void StartDebugServer(DocumentProcessor process) {
  writePID();
  writePWD();
  PrintOut("Режим отладки включен\n");
  mainHTTP(process);
}

void mainHTTP(DocumentProcessor process) {
  Process = process;
  RelayServer server;
  server.set_socket_options(ListenSocketOptions);
  // Headers and body go out in separate writes: without this the body
  // waits for the client's delayed acknowledgement.
  server.set_tcp_nodelay(true);
  server.set_payload_max_length(kMaxBody);
  // Every path and every method httplib can route. GET, HEAD and OPTIONS
  // come without a body; the others are read here, so that a body that
  // cannot be read gets its own answer.
  const auto without_body = [](const httplib::Request& req, httplib::Response& res) {
    catHandler(&req.body, res);
  };
  const auto with_body = [](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& read) {
    std::string body;
    // A multipart body is only ever handed out in parts.
    const bool ok = !req.is_multipart_form_data() && read([&body](const char* data, size_t n) {
      if (n > kMaxBody - body.size()) return false;
      body.append(data, n);
      return true;
    });
    catHandler(ok ? &body : nullptr, res);
  };
  const std::string any = ".*";
  server.Get(any, without_body).Options(any, without_body);
  server.Post(any, with_body).Put(any, with_body).Patch(any, with_body).Delete(any, with_body);

  const int port = host().debug_port;
  PrintOut("Server starting on port " + std::to_string(port) + "...\n");
  errno = 0;
  std::string failure;
  if (!server.bind_to_port(kLoopback, port, kNumericOnly)) {
    const int e = errno;
    const std::string what = "listen tcp " + std::string(kLoopback) + ":" + std::to_string(port);
    failure = e != 0 ? SysError(what, e) : what + ": cannot listen";
  } else {
    server.LengthenQueue();
    server.listen_after_bind();
    failure = "the server stopped";
  }
  PlainLog("Could not start server: " + failure);
  ::_exit(1);
}

std::optional<std::string> processDataHTTP(const std::string& doc,
                                           const std::vector<std::string>& env) {
  std::string password, err;
  if (!readPasswordFromFile(host().Path(paths::kPwdFile), &password, &err))
    return "ошибка при чтении файла пароля: " + err;

  httplib::Client client(kLoopback, host().debug_port);
  // A host mapped to an address is connected to with numeric conversion only.
  client.set_hostname_addr_map({{kLoopback, kLoopback}});
  client.set_socket_options(SetCloseOnExec);
  client.set_tcp_nodelay(true);
  client.set_read_timeout(kNoLimit);
  client.set_write_timeout(kNoLimit);
  httplib::Request req;
  req.method = "POST";
  req.path = "/";
  req.set_header("Content-Type", "application/json");
  req.body = EncodeForwardedRequest(env, doc, password);
  // Headers in: the exchange worked; the body is read only for a 200.
  bool answered = false;
  req.response_handler = [&answered](const httplib::Response& r) {
    answered = true;
    return r.status == 200;
  };
  httplib::Response res;
  httplib::Error error = httplib::Error::Success;
  const bool ok = client.send(req, res, error);
  const auto failure = [&error] {
    return "Post \"http://" + std::string(kLoopback) + ":" + std::to_string(host().debug_port) +
           "/\": " + httplib::to_string(error);
  };
  if (!ok && !answered) return "ошибка отправки данных на сервер: " + failure();
  if (res.status != 200) return "сервер вернул статус ошибки: " + std::to_string(res.status);
  if (!ok) return "ошибка чтения ответа от сервера: " + failure();
  PrintOut(res.body + "\n");
  return std::nullopt;
}

}  // namespace qx
