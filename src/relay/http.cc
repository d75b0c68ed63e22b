// The debug relay's HTTP side: the server and the forwarding client, on
// cpp-httplib. Only the relay executables link it (see launch.cc).
#include "relay/relay.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <httplib.h>

#include "base/env_map.h"
#include "base/file_io.h"
#include "base/host.h"
#include "base/log.h"
#include "base/options.h"
#include "relay/answer.h"
#include "relay/forwarded_request.h"
#include "relay/instance.h"
#include "relay/own_file.h"
#include "relay/password.h"
#include "relay/printout.h"
#include "relay/relay_phrases.h"
#include "xmlpipe/tag_space.h"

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

/// Connections refused on the accepting thread, said on stderr by a
/// thread of its own: the first at once, the rest as a count once a
/// second. The accepting thread only counts, so that neither a flood of
/// connections nor a full or blocked stderr holds it up.
class RefusalReport {
 public:
  /// Notes a refused connection and why it was refused.
  static void Note(const std::string& why);

 private:
  /// Says what has been noted, at most once a second; never returns.
  static void Report();

  static inline std::mutex mu_;
  static inline std::condition_variable noted_;
  static inline uint64_t count_ = 0;
  static inline std::string last_;
  static inline std::once_flag started_;
};

void RefusalReport::Note(const std::string& why) {
  bool first;
  {
    std::lock_guard<std::mutex> lock(mu_);
    first = count_++ == 0;
    last_ = why;
  }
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

// httplib takes connections with accept(2) and makes them with
// connect(2); the program defines both itself, and the linker binds
// httplib's calls to these definitions rather than the C library's.
//
// accept: a connection gets close-on-exec in the same call (the server
// runs tools while other connections are open, and no tool may inherit
// one), and a connection that another local user opened is closed before
// anything of it is read: every user of a shared host can reach the
// loopback port, and only our own forwarders are to be served; one whose
// client has gone is nobody's and is closed too. The server then goes on
// with the next connection. Whose a connection is, is one question to the
// kernel (see socket_owner.h).
extern "C" int accept(int fd, sockaddr* addr, socklen_t* len) {
  const int sock = ::accept4(fd, addr, len, SOCK_CLOEXEC);
  if (sock < 0) return sock;
  std::string why;
  if (qx::ClientIsOurUser(sock, &why)) return qx::ConnectionTasks::Accepted(sock);
  // Reset rather than closed in turn: a refused connection leaves no
  // socket behind on the host.
  const linger reset = {1, 0};
  ::setsockopt(sock, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(sock);
  qx::RefusalReport::Note(why);
  errno = EAGAIN;
  return -1;
}

// connect: the forwarder's connection is made at once (a loopback connect
// does not wait), and refused unless its other end is our own user's: a
// port that our server left can have been taken by another local user
// since the instance check, and nothing of the request, which holds the
// form's fields, may reach it. A connection still waiting to be accepted
// has no owner yet; the listener whose queue it waits in then decides.
extern "C" int connect(int fd, const sockaddr* addr, socklen_t len) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  int rc = static_cast<int>(::syscall(SYS_connect, fd, addr, len));
  if (rc != 0 && errno == EINTR) {
    // Interrupted, the connection is still made: wait for it.
    pollfd out = {fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    while (::poll(&out, 1, -1) < 0 && errno == EINTR) {
    }
    rc = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? 0 : -1;
    if (rc != 0 && error != 0) errno = error;
  }
  const int saved = errno;
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags);
  errno = saved;
  if (rc != 0) return rc;
  std::string why;
  if (qx::ServerIsOurUser(fd, &why)) return 0;
  qx::PlainLog("Соединение с сервером отклонено: " + why);
  errno = ECONNREFUSED;
  return -1;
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

/// How many connections are served at once; later ones wait their turn.
/// Only our own user's connections get this far.
constexpr size_t kMaxConnections = 64;

/// How long a connection may take to send its whole request: our
/// forwarders send it at once.
constexpr std::chrono::seconds kRequestDeadline(30);

/// Stands for "no time limit" in the forwarder's exchange: httplib needs a
/// number of seconds, and a week is more than any request takes.
constexpr time_t kNoLimit = 7 * 24 * 3600;

/// The server's password; empty when none could be made. Set before the
/// server starts and only read afterwards.
std::string server_password;

/// What serves each forwarded request. Set before the server starts.
DocumentProcessor document_processor;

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
  std::string doc = document_processor(req.message, env);
  std::string().swap(req.message);
  if (options().print_xml) PrintOut("Processed data: " + doc + "\n");
  if (options().print_req) PrintOut(ReqPrintout(env));
  res.body = RemoveSpaceBetweenTags(std::move(doc));
  res.set_header("Content-Type", "text/plain");
}

}  // namespace

void WritePidFile() {
  std::string err;
  // A new file rather than new content: a forwarder that has just found
  // the old file stale can tell that this one is not it.
  if (!ReplaceOwnFile(host().Path(paths::kPidFile), std::to_string(::getpid()), &err)) {
    PrintOut(SayWith(RelayPhrase::kPidFileNotWritten, options().console_lang, {err}) + "\n");
    ::_exit(1);
  }
}

void WritePasswordFile() {
  std::string pwd, err;
  if (!GeneratePassword(16, &pwd, &err)) {
    PrintOut(SayWith(RelayPhrase::kPasswordNotMade, options().console_lang, {err}) + "\n");
    return;
  }
  if (!WriteOwnFile(host().Path(paths::kPwdFile), pwd, &err)) {
    PrintOut(SayWith(RelayPhrase::kPasswordFileNotWritten, options().console_lang, {err}) + "\n");
    ::_exit(1);
  }
  server_password = pwd;
}

void StartDebugServer(DocumentProcessor process) {
  document_processor = process;
  RelayServer server;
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
      ::_exit(1);
    }
    PlainLog(SayWith(RelayPhrase::kServerNotStarted, lang,
                     {e != 0 ? SysError(where, e) : where + ": cannot listen"}));
    ::_exit(1);
  }
  server.LengthenQueue();
  // Listening: only now do the files tell the instances the panel starts
  // that there is a server to forward to.
  WritePidFile();
  WritePasswordFile();
  PrintOut(std::string(Say(RelayPhrase::kDebugModeOn, lang)) + "\n");
  PrintOut(SayWith(RelayPhrase::kServerStarting, lang, {std::to_string(port)}) + "\n");
  server.listen_after_bind();
  PlainLog(SayWith(RelayPhrase::kServerNotStarted, lang, {"the server stopped"}));
  ::_exit(1);
}

std::optional<std::string> ForwardToDebugServer(const std::string& doc,
                                                const std::vector<std::string>& env) {
  std::string password, err;
  if (!ReadOwnFile(host().Path(paths::kPwdFile), &password, &err))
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
  res.body += '\n';
  PrintAnswer(res.body);
  return std::nullopt;
}

}  // namespace qx
