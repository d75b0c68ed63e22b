// The debug relay: a sandbox twin started with -debug on a free port, and
// instances that forward their requests to it, or requests sent to it
// over plain HTTP.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "base/host.h"
#include "relay/forwarded_request.h"
#include "relay/relay.h"
#include "xmlpipe/tag_space.h"
#include "test_host.h"

namespace qx::testing {
namespace {

namespace fs = std::filesystem;

const char kAnnounce[] = "Режим отладки включен\nServer starting on port ";

/// A TCP port on 127.0.0.1 that nothing listens on just now.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("no free port");
  close(fd);
  return ntohs(addr.sin_port);
}

/// A connection to 127.0.0.1:`port`, or -1. Made by the system call
/// itself, as a program of any user would make it: the relay's own
/// connect, which this test program links, checks whom it reaches.
int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (syscall(SYS_connect, fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  const timeval limit = {30, 0};  // a hung server fails the test
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return fd;
}

void SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    data.remove_prefix(static_cast<size_t>(n));
  }
}

struct HttpReply {
  int status = 0;    ///< 0: no reply
  std::string head;  ///< status line and headers, each line ending in CRLF
  std::string body;
};

/// Sends `raw` to the server on `port` and reads the reply until the
/// server closes the connection.
HttpReply Exchange(int port, std::string_view raw) {
  HttpReply reply;
  const int fd = Connect(port);
  if (fd < 0) return reply;
  SendAll(fd, raw);
  std::string in;
  char buf[65536];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0) in.append(buf, static_cast<size_t>(n));
  close(fd);
  const size_t end = in.find("\r\n\r\n");
  if (in.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return reply;
  reply.status = std::stoi(in.substr(9, 3));
  reply.head = in.substr(0, end + 2);
  reply.body = in.substr(end + 4);
  return reply;
}

/// A request with `method` and `body` (none for GET), asking the server to
/// close the connection after it.
std::string HttpRequest(std::string_view method, std::string_view body) {
  std::string raw(method);
  raw += " / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (method != "GET")
    raw += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n";
  raw += "\r\n";
  raw += body;
  return raw;
}

/// The lines of `err` (plain log lines) without their date and time.
std::vector<std::string> Messages(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line.size() > 20 ? line.substr(20) : line);
  return lines;
}

/// How many refused connections the debug server `server` has said on
/// stderr ("Соединение отклонено: ..." is one, "Соединений отклонено: N,
/// ..." N), waiting a few seconds for `want` of them.
int RefusalsSaid(const Spawned& server, int want) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    int said = 0;
    for (const std::string& m : Messages(TestHost::Output(server).err)) {
      if (m.starts_with("Соединение отклонено: ")) ++said;
      if (m.starts_with("Соединений отклонено: ")) said += std::stoi(m.substr(m.find(':') + 2));
    }
    if (said >= want || std::chrono::steady_clock::now() > give_up) return said;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

/// A document of about 2 MB, far beyond what a pipe holds.
std::string LargeDocument() {
  std::string doc = "<doc>";
  for (int i = 0; i < 100000; ++i) doc += "<a>0123456789</a>";
  return doc + "</doc>";
}

/// The id of a process that has ended.
pid_t DeadPid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

/// A listening socket on 127.0.0.1:`port`, or -1.
int Listen(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

/// A socket of this process listening on every address at `port`: on
/// 0.0.0.0, or on :: taking IPv4 too; -1 when it cannot be had.
int ListenEverywhere(int port, bool ipv6) {
  const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1, no = 0;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  sockaddr_in6 addr6 = {};
  addr6.sin6_family = AF_INET6;
  addr6.sin6_port = htons(static_cast<uint16_t>(port));
  if (ipv6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
  const int bound = ipv6 ? bind(fd, reinterpret_cast<sockaddr*>(&addr6), sizeof addr6)
                         : bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (bound != 0 || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

/// A process of the unprivileged user nobody (65534), as another local
/// user of a shared host would run it, that runs `act` and then waits to
/// be killed; `act` returns false when it could not do its part.
class OtherUser {
 public:
  explicit OtherUser(std::function<bool()> act) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const char ok = setresgid(65534, 65534, 65534) == 0 &&
                      setresuid(65534, 65534, 65534) == 0 && act();
      (void)!write(ready[1], &ok, 1);
      for (;;) pause();
    }
    close(ready[1]);
    char ok = 0;
    const bool got = read(ready[0], &ok, 1) == 1;
    close(ready[0]);
    if (!got || !ok) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      throw std::runtime_error("the other user could not act");
    }
  }
  ~OtherUser() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

/// Listens on `port` and answers one connection with a canned reply,
/// keeping the request it got.
class OneShotServer {
 public:
  OneShotServer(int port, std::string reply) : fd_(Listen(port)) {
    if (fd_ < 0) throw std::runtime_error("cannot listen");
    thread_ = std::thread([this, reply = std::move(reply)] {
      const int conn = accept(fd_, nullptr, nullptr);
      if (conn < 0) return;
      connected_ = true;
      const timeval limit = {30, 0};
      setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      char buf[65536];
      for (;;) {
        const size_t head = received_.find("\r\n\r\n");
        const size_t length = received_.find("Content-Length: ");
        if (head != std::string::npos && length != std::string::npos &&
            received_.size() >= head + 4 + std::stoul(received_.substr(length + 16)))
          break;
        const ssize_t n = recv(conn, buf, sizeof buf, 0);
        if (n <= 0) break;
        received_.append(buf, static_cast<size_t>(n));
      }
      SendAll(conn, reply);
      close(conn);
    });
  }
  ~OneShotServer() {
    if (thread_.joinable()) {
      shutdown(fd_, SHUT_RDWR);
      thread_.join();
    }
    close(fd_);
  }

  /// The request, once the reply has gone out.
  const std::string& Received() {
    thread_.join();
    return received_;
  }

  /// True once a connection has been taken.
  bool Connected() const { return connected_; }

  /// The listening socket.
  int Fd() const { return fd_; }

 private:
  int fd_;
  std::atomic<bool> connected_ = false;
  std::string received_;
  std::thread thread_;
};

/// Our debug server on `port`, for a host of its own or for `host`;
/// `held`, a listening socket, when given, is among its descriptors, as if
/// it were the one that listens there; its stderr is `err` when given.
class OtherServer {
 public:
  explicit OtherServer(int port, int held = -1, const TestHost* host = nullptr, int err = -1) {
    const std::string relay = std::string(QX_SANDBOX_BIN) + "-relay";
    std::vector<std::string> strings = {"QX_ROOT=" + (host ? host : &host_)->Root(), "TZ=UTC",
                                        "QX_DEBUG_PORT=" + std::to_string(port), relay, "-debug"};
    char* envp[] = {strings[0].data(), strings[1].data(), strings[2].data(), nullptr};
    char* argv[] = {strings[3].data(), strings[4].data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (err >= 0) {
      posix_spawn_file_actions_adddup2(&fa, err, 2);
    } else {
      posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    }
    if (held >= 0) posix_spawn_file_actions_adddup2(&fa, held, 3);
    const int rc = posix_spawn(&pid, relay.c_str(), &fa, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) throw std::runtime_error("cannot start " + relay);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int fd;
    while ((fd = Connect(port)) < 0) {
      if (std::chrono::steady_clock::now() > give_up) throw std::runtime_error("no server");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(fd);
  }
  ~OtherServer() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }

  pid_t pid = -1;

 private:
  TestHost host_;
};

class RelayTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (server_.pid > 0) TestHost::Stop(server_);
  }

  /// Starts the debug server with -debug and `options`; returns once it
  /// has written its files and announced itself.
  void StartServer(std::vector<std::string> options = {}) {
    options.insert(options.begin(), "-debug");
    server_ = host_.Spawn(WithPort({.args = options}));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TestHost::Output(server_).out.find("Server starting on port") == std::string::npos) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << TestHost::Output(server_).err;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  /// `req` with the debug port of this test.
  Request WithPort(Request req) const {
    req.env.emplace_back("QX_DEBUG_PORT", std::to_string(port_));
    return req;
  }

  /// A request body as a forwarding instance sends it.
  std::string Body(const std::vector<std::string>& env, const std::string& doc) const {
    return EncodeForwardedRequest(env, doc, host_.ReadFile("/tmp/myprogram.Pwd"));
  }

  TestHost host_;
  int port_ = FreePort();
  Spawned server_;
};

TEST_F(RelayTest, ServerWritesItsFilesAndAnnouncesItself) {
  StartServer();
  EXPECT_EQ(host_.ReadFile("/tmp/myprogram.pid"), std::to_string(server_.pid));
  const std::string pwd = host_.ReadFile("/tmp/myprogram.Pwd");
  EXPECT_EQ(pwd.size(), 16u);
  EXPECT_EQ(pwd.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos)
      << pwd;
  for (const char* file : {"/tmp/myprogram.pid", "/tmp/myprogram.Pwd"}) {
    struct stat st;
    ASSERT_EQ(stat(host_.Path(file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
  }
  const Outcome o = TestHost::Output(server_);
  EXPECT_EQ(o.out, kAnnounce + std::to_string(port_) + "...\n");
  EXPECT_EQ(o.err, "");
}

TEST_F(RelayTest, ForwardedRequestGetsTheNormalAnswerWithANewline) {
  const Request req = WithPort(
      {.env = {{"ACTION_NAME", "webdomain"}, {"AUTH_LEVEL", "30"}},
       .stdin_doc = "<doc lang=\"ru\">\n  <msg>Привет, \"мир\" \\ \t &amp; пока</msg>\n</doc>\n"});
  const Outcome normal = host_.Run(req);
  ASSERT_EQ(normal.status, 0);
  ASSERT_FALSE(normal.out.empty());

  StartServer();
  const Outcome forwarded = host_.Run(req);
  EXPECT_EQ(forwarded.status, 0);
  EXPECT_EQ(forwarded.err, "");
  EXPECT_EQ(forwarded.out, normal.out + "\n");
  // Both were served, and logged, the same way: the second by the server.
  const std::vector<std::string> log = host_.LogLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(WithoutTime(log[0]), WithoutTime(log[1]));
  EXPECT_NE(log[1].find("\"name\":\"webdomain\""), std::string::npos) << log[1];
}

TEST_F(RelayTest, ForwardingFailuresGoToStderrAndNothingToStdout) {
  StartServer();
  const std::string prefix = "Ошибка при отправке данных на сервер: ";
  const std::string pwd_file = host_.Path("/tmp/myprogram.Pwd");

  host_.WriteFile("/tmp/myprogram.Pwd", "AAAAAAAAAAAAAAAA");
  Outcome o = host_.Run(WithPort({.stdin_doc = "<doc/>"}));
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, prefix + "сервер вернул статус ошибки: 403\n");
  EXPECT_EQ(o.status, 0);

  ASSERT_EQ(chown(pwd_file.c_str(), 65534, 65534), 0);
  o = host_.Run(WithPort({.stdin_doc = "<doc/>"}));
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, prefix + "ошибка при чтении файла пароля: " + pwd_file +
                       ": not a regular file owned by the current user\n");

  fs::remove(pwd_file);
  o = host_.Run(WithPort({.stdin_doc = "<doc/>"}));
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, prefix + "ошибка при чтении файла пароля: open " + pwd_file +
                       ": No such file or directory\n");
  EXPECT_EQ(o.status, 0);
}

TEST_F(RelayTest, ForwarderSendsTheRequestAndReadsTheReply) {
  host_.WriteFile("/tmp/myprogram.Pwd", "pw\"1");
  const std::string doc = "<doc>\n  <msg>Привет, \"мир\"</msg>\n</doc>\n";
  const std::string sent = EncodeForwardedRequest(
      {"QX_ROOT=" + host_.Root(), "PATH=" + host_.Root() + "/usr/sbin:/usr/bin:/bin", "TZ=UTC",
       "ACTION_NAME=user.edit", "QX_DEBUG_PORT=" + std::to_string(port_)},
      doc, "pw\"1");
  const std::string prefix = "Ошибка при отправке данных на сервер: ";
  const std::string url = "Post \"http://127.0.0.1:" + std::to_string(port_) + "/\": ";
  struct Case {
    std::string reply, out, err;  // err: its beginning
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n<doc/>", "<doc/>\n", ""},
      {"HTTP/1.1 403 Forbidden\r\nContent-Length: 14\r\n\r\nAccess Denied\n", "",
       prefix + "сервер вернул статус ошибки: 403\n"},
      {"HTTP/1.1 204 No Content\r\n\r\n", "", prefix + "сервер вернул статус ошибки: 204\n"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n<doc", "",
       prefix + "ошибка чтения ответа от сервера: " + url},
      {"nonsense\r\n\r\n", "", prefix + "ошибка отправки данных на сервер: " + url},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    OneShotServer server(port_, c.reply);
    // To the forwarder, our debug server listening on the port.
    const OtherServer ours(FreePort(), server.Fd());
    host_.WriteFile("/tmp/myprogram.pid", std::to_string(ours.pid));
    const Outcome o =
        host_.Run(WithPort({.env = {{"ACTION_NAME", "user.edit"}}, .stdin_doc = doc}));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err.rfind(c.err, 0), 0u) << o.err;
    EXPECT_EQ(o.err.empty(), c.err.empty()) << o.err;
    const std::string& got = server.Received();
    EXPECT_EQ(got.rfind("POST / HTTP/1.1\r\n", 0), 0u) << got;
    EXPECT_NE(got.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << got;
    EXPECT_TRUE(got.ends_with("\r\n\r\n" + sent)) << got;
  }
}

TEST_F(RelayTest, StartFailsWhenItsFilesOrPortCannotBeHad) {
  const std::string pid_file = host_.Path("/tmp/myprogram.pid");
  const std::string pwd_file = host_.Path("/tmp/myprogram.Pwd");
  const std::string elsewhere = host_.Path("/tmp/elsewhere");
  const std::string not_own = ": not a regular file owned by the current user\n";
  const std::string started = kAnnounce + std::to_string(port_) + "...\n";
  // Of the port: ours on 127.0.0.1, on 0.0.0.0 or on a dual-stack ::.
  enum Holder { kNobody, kOurUser, kOurUserV4Any, kOurUserV6Any, kOtherUser };
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string out, err;  // err: its end
    bool pwd_untouched = false;
    Holder holder = kNobody;
  } cases[] = {
      {"PID file is a folder", [&] { fs::create_directory(pid_file); },
       "Ошибка записи PID: open " + pid_file + ": Is a directory\n", ""},
      // The password never reaches the file the link names.
      {"password file is a link", [&] { fs::create_symlink(elsewhere, pwd_file); },
       "Ошибка записи PWD: open " + pwd_file + ": Too many levels of symbolic links\n", ""},
      // Nor a file that another user could read.
      {"password file of another user",
       [&] {
         host_.WriteFile("/tmp/myprogram.Pwd", "old");
         ASSERT_EQ(chown(pwd_file.c_str(), 65534, 65534), 0);
       },
       "Ошибка записи PWD: " + pwd_file + not_own, "", true},
      // Another user's program on the port.
      {"port taken", [] {}, "",
       "Could not start server: listen tcp 127.0.0.1:" + std::to_string(port_) +
           ": Address already in use\n",
       false, kOtherUser},
      // Ours: a debug server that is starting and has no files yet.
      {"port held by our user", [] {},
       "Процесс с параметром -debug уже запущен. Завершаем работу.\n", "", false, kOurUser},
      // Ours on every address: never a debug server, which listens on
      // 127.0.0.1 alone.
      {"port held by our user on 0.0.0.0", [] {}, "",
       "Could not start server: listen tcp 127.0.0.1:" + std::to_string(port_) +
           ": Address already in use\n",
       false, kOurUserV4Any},
      {"port held by our user on a dual-stack ::", [] {}, "",
       "Could not start server: listen tcp 127.0.0.1:" + std::to_string(port_) +
           ": Address already in use\n",
       false, kOurUserV6Any},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.WriteFile("/tmp/elsewhere", "old");
    c.make();
    std::unique_ptr<OtherUser> other;
    const int port = port_;
    if (c.holder == kOtherUser) other = std::make_unique<OtherUser>([port] { return Listen(port) >= 0; });
    const int ours = c.holder == kOurUser        ? Listen(port_)
                     : c.holder == kOurUserV4Any ? ListenEverywhere(port_, false)
                     : c.holder == kOurUserV6Any ? ListenEverywhere(port_, true)
                                                 : -1;
    if (c.holder != kNobody && c.holder != kOtherUser) ASSERT_GE(ours, 0);
    const Outcome o = host_.Run(WithPort({.args = {"-debug"}}));
    other.reset();
    if (ours >= 0) close(ours);
    if (c.holder != kNobody) {
      EXPECT_FALSE(fs::exists(pid_file));
      EXPECT_FALSE(fs::exists(pwd_file));
    }
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, c.out);
    EXPECT_TRUE(o.err.ends_with(c.err)) << o.err;
    EXPECT_EQ(host_.ReadFile("/tmp/elsewhere"), "old");
    if (c.pwd_untouched) {
      EXPECT_EQ(host_.ReadFile("/tmp/myprogram.Pwd"), "old");
    }
    fs::remove_all(pid_file);
    fs::remove(pwd_file);
  }
}

TEST_F(RelayTest, DebugWithoutItsRelayExecutableSaysSoAndEndsWithStatus1) {
  // A copy of the plugin alone in a folder: no relay executable beside it.
  const std::string alone = host_.Path("/alone/qx-isp-plugin-sandbox");
  fs::create_directories(host_.Path("/alone"));
  fs::copy_file(QX_SANDBOX_BIN, alone);
  // The wrapper starts the copy with -debug in place of the plugin it is
  // handed.
  const Outcome o =
      host_.Run(WithPort({.wrapper = {"/bin/sh", "-c", "exec \"$0\" -debug", alone}}));
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(o.err.ends_with(" Could not start server: exec " + fs::canonical(alone).string() +
                              "-relay: No such file or directory\n"))
      << o.err;
  EXPECT_FALSE(fs::exists(host_.Path("/tmp/myprogram.pid")));
}

TEST_F(RelayTest, PrintoutsOfVarXmlAndReq) {
  StartServer({"-var", "-xml", "-req"});
  const std::vector<std::string> env = {
      "PATH=/bin",         "PARAM_qxcpu=50",        "PARAM_name=web1",  "PARAM_sok=ok",
      "PARAM_passwd=s3cr", "PARAM_confirm=s3cr",    "PARAM_=",          "ACTION_NAME=webdomain",
      "NOEQUALS",          "PARAM_qxpassword=s3cr", "PARAM_sokx=ok",
  };
  const HttpReply first = Exchange(port_, HttpRequest("POST", Body(env, "<doc>\n <a>x</a>\n</doc>")));
  ASSERT_EQ(first.status, 200) << first.body;
  const HttpReply second = Exchange(port_, HttpRequest("POST", Body({"X=1"}, "<doc/>")));
  ASSERT_EQ(second.status, 200) << second.body;

  std::string out = TestHost::Output(server_).out;
  const std::string announce = kAnnounce + std::to_string(port_) + "...\n";
  ASSERT_EQ(out.rfind(announce, 0), 0u) << out;
  out.erase(0, announce.size());
  const std::string vars1 =
      "Received environment variables:\n"
      "PARAM_qxcpu=50\n"
      "PARAM_sok=ok\n"
      "PARAM_qxpassword=***\n"
      "**********************\n"
      "PARAM_name=web1\n"
      "PARAM_passwd=***\n"
      "PARAM_confirm=***\n"
      "PARAM_=\n"
      "PARAM_sokx=ok\n"
      "**********************\n"
      "PATH=/bin\n"
      "ACTION_NAME=webdomain\n"
      "NOEQUALS\n"
      "Processed data: ";
  ASSERT_EQ(out.rfind(vars1, 0), 0u) << out;
  out.erase(0, vars1.size());
  // The document as processed, before the white space between tags goes.
  const std::string req1 = "\nwebdomain sok=ok\n";
  const size_t end1 = out.find(req1);
  ASSERT_NE(end1, std::string::npos) << out;
  const std::string xml1 = out.substr(0, end1);
  EXPECT_NE(xml1.find(">\n"), std::string::npos) << xml1;
  EXPECT_EQ(RemoveSpaceBetweenTags(xml1), first.body);
  out.erase(0, end1 + req1.size());

  // No function named: -req prints an empty line.
  const std::string vars2 =
      "Received environment variables:\n"
      "**********************\n"
      "**********************\n"
      "X=1\n"
      "Processed data: ";
  ASSERT_EQ(out.rfind(vars2, 0), 0u) << out;
  ASSERT_TRUE(out.ends_with("\n\n")) << out;
  EXPECT_EQ(RemoveSpaceBetweenTags(out.substr(vars2.size(), out.size() - vars2.size() - 2)),
            second.body);
}

TEST_F(RelayTest, BadRequestsGetTheirAnswersAndTheServerGoesOn) {
  const std::string served = host_.Run({.stdin_doc = "<doc/>"}).out;
  ASSERT_FALSE(served.empty());
  StartServer();
  const std::string pwd = host_.ReadFile("/tmp/myprogram.Pwd");
  const std::string no_password = "Пароль не найден или имеет неверный тип";
  const std::string no_message = "Сообщение не найдено или имеет неверный тип";
  const std::string no_env = "Переменные окружения не найдены или имеют неверный тип";
  const std::string invalid = "Invalid JSON format\n", denied = "Access Denied\n";
  struct Case {
    std::string method, body;
    int status;
    std::string reply;
    std::vector<std::string> messages;
  } cases[] = {
      {"GET", "", 400, invalid, {}},
      {"POST", "", 400, invalid, {}},
      {"POST", "not json", 400, invalid, {}},
      {"POST", "[]", 400, invalid, {}},
      {"POST", "\"text\"", 400, invalid, {}},
      {"POST", "{\"password\":\"" + pwd + "\"", 400, invalid, {}},
      {"POST", "{} {}", 400, invalid, {}},
      {"POST", "null", 403, denied, {no_password, no_message, no_env}},
      {"POST", "{}", 403, denied, {no_password, no_message, no_env}},
      {"POST", "{\"password\":5,\"message\":[\"<doc/>\"],\"env\":\"A=1\"}", 403, denied,
       {no_password, no_message, no_env}},
      {"POST", "{\"password\":\"" + pwd + "x\",\"message\":\"<doc/>\",\"env\":[]}", 403, denied, {}},
      {"POST", "{\"password\":\"" + std::string(16, 'A') + "\",\"message\":\"<doc/>\",\"env\":[]}",
       403, denied, {}},
      // A request without a password, even from a server without one.
      {"POST", "{\"password\":\"\",\"message\":\"<doc/>\",\"env\":[]}", 403, denied, {}},
      {"POST", "{\"password\":\"" + pwd + "\",\"message\":\"<doc/>\",\"env\":[\"A=1\",2]}", 400,
       invalid, {}},
      {"POST", "{\"password\":7,\"message\":\"<doc/>\",\"env\":[null]}", 400, invalid,
       {no_password}},
      {"POST", "{\"env\":{},\"password\":\"" + pwd + "\"}", 200, "", {no_message, no_env}},
      // Members in any order and escaping; of a repeated one the last counts.
      {"POST",
       "{\"message\":\"<doc\\/>\",\"password\":\"wrong\",\"env\":[],\"pass\\u0077ord\":\"" + pwd +
           "\"}",
       200, served, {}},
      {"PUT", "{\"password\":\"" + pwd + "\",\"message\":\"<doc/>\",\"env\":[]}", 200, served, {}},
      {"DELETE", "{\"password\":\"" + pwd + "\",\"message\":\"<doc/>\",\"env\":[]}", 200, served,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.body);
    const size_t err_before = TestHost::Output(server_).err.size();
    const HttpReply reply = Exchange(port_, HttpRequest(c.method, c.body));
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body, c.reply);
    EXPECT_NE(reply.head.find(c.status == 200 ? "\r\nContent-Type: text/plain\r\n"
                                              : "\r\nContent-Type: text/plain; charset=utf-8\r\n"),
              std::string::npos)
        << reply.head;
    EXPECT_EQ(Messages(TestHost::Output(server_).err.substr(err_before)), c.messages);
  }
  EXPECT_EQ(Exchange(port_, HttpRequest("POST", Body({}, "<doc/>"))).body, served);
}

TEST_F(RelayTest, OversizedAndBrokenBodiesAreRefused) {
  StartServer();
  const std::string good = HttpRequest("POST", Body({}, "<doc/>"));

  // A body over 64 MiB is not read.
  const size_t size = (size_t{64} << 20) + 1;
  std::string big = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                    std::to_string(size) + "\r\n\r\n";
  big.append(size, ' ');
  HttpReply reply = Exchange(port_, big);
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.body, "Unable to read input\n");

  // A client that goes away in the middle of its body: after the server
  // took the connection as a rule, or else before, when it is nobody's and
  // closed unread.
  const int fd = Connect(port_);
  ASSERT_GE(fd, 0);
  SendAll(fd, good.substr(0, good.size() - 5));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  close(fd);

  reply = Exchange(port_, good);
  EXPECT_EQ(reply.status, 200) << reply.body;
  const std::vector<std::string> messages = Messages(TestHost::Output(server_).err);
  if (!messages.empty()) {
    EXPECT_EQ(messages, std::vector<std::string>{"Соединение отклонено: клиент отключился раньше, "
                                                 "чем его соединение было принято"});
  }
}

TEST_F(RelayTest, ManyRequestsAtOnce) {
  const std::string served = host_.Run({.stdin_doc = "<doc><n>0</n></doc>"}).out;
  const size_t mark = served.find(">0<");
  ASSERT_NE(mark, std::string::npos) << served;
  StartServer();
  std::vector<std::thread> clients;
  std::vector<int> wrong(16, 0);
  for (int t = 0; t < 16; ++t) {
    clients.emplace_back([&, t] {
      for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(t * 100 + i);
        const HttpReply reply =
            Exchange(port_, HttpRequest("POST", Body({}, "<doc><n>" + n + "</n></doc>")));
        std::string expected = served;
        expected.replace(mark + 1, 1, n);
        if (reply.status != 200 || reply.body != expected) ++wrong[t];
      }
    });
  }
  for (std::thread& c : clients) c.join();
  EXPECT_EQ(wrong, std::vector<int>(16, 0));
}

TEST_F(RelayTest, SecondDebugServerIsRefused) {
  StartServer();
  const Outcome o = host_.Run(WithPort({.args = {"-debug"}}));
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "Процесс с параметром -debug уже запущен. Завершаем работу.\n");
  EXPECT_EQ(host_.ReadFile("/tmp/myprogram.pid"), std::to_string(server_.pid));
  EXPECT_EQ(host_.Run(WithPort({.stdin_doc = "<doc/>"})).err, "");
}

TEST_F(RelayTest, TheServerSpeaksTheLocaleAndTheForwarderItsOwnTexts) {
  // Started by an administrator whose terminal is English.
  const Request english = WithPort({.env = {{"LANG", "en_US.UTF-8"}}, .args = {"-debug"}});
  server_ = host_.Spawn(english);
  const std::string announce =
      "Debug mode is on\nStarting the debug server on port " + std::to_string(port_) + "...\n";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (TestHost::Output(server_).out != announce) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << TestHost::Output(server_).out;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Outcome o = host_.Run(english);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "A debug server (-debug) is already running. Exiting.\n");

  // What the server says of a request that lacks its members.
  EXPECT_EQ(Exchange(port_, HttpRequest("POST", "{}")).status, 403);
  const std::string said = "Request without a password, or its password is not a string\n";
  while (TestHost::Output(server_).err.find(said) == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << TestHost::Output(server_).err;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(HasCyrillic(TestHost::Output(server_).err)) << TestHost::Output(server_).err;

  // The forwarder is started by the panel, whatever the locale it inherits.
  host_.WriteFile("/tmp/myprogram.Pwd", "AAAAAAAAAAAAAAAA");
  o = host_.Run(WithPort({.env = {{"LANG", "en_US.UTF-8"}}, .stdin_doc = "<doc/>"}));
  EXPECT_EQ(o.err, "Ошибка при отправке данных на сервер: сервер вернул статус ошибки: 403\n");
}

TEST_F(RelayTest, PidFileThatNamesNoServer) {
  const std::string served = host_.Run({.stdin_doc = "<doc/>"}).out;
  const std::string pid_file = host_.Path("/tmp/myprogram.pid");
  const std::string live = std::to_string(getpid());
  struct Case {
    const char* name;
    std::string content;
    bool link = false;         // a symbolic link to a file with the content
    bool other_owner = false;  // the file belongs to another user
    bool kept = true;
  } cases[] = {
      {"dead process", std::to_string(DeadPid()), false, false, false},
      {"zero", "0", false, false, false},
      {"live process of another program", live, false, false, false},
      {"number and newline", live + "\n"},
      {"not a number", "abc"},
      {"symbolic link", live, true},
      {"another user's file", live, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = c.link ? host_.Path("/tmp/elsewhere") : pid_file;
    std::ofstream(target, std::ios::binary | std::ios::trunc) << c.content;
    if (c.link) fs::create_symlink(target, pid_file);
    if (c.other_owner) {
      ASSERT_EQ(chown(pid_file.c_str(), 65534, 65534), 0);
    }
    const Outcome o = host_.Run(WithPort({.stdin_doc = "<doc/>"}));
    EXPECT_EQ(o.out, served);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(fs::exists(fs::symlink_status(pid_file)), c.kept);
    fs::remove(pid_file);
    fs::remove(target);
  }
}

TEST_F(RelayTest, ListenerOnThePortThatIsNotOurServerGetsNothing) {
  const std::string served = host_.Run({.stdin_doc = "<doc/>"}).out;
  host_.WriteFile("/tmp/myprogram.Pwd", "AAAAAAAAAAAAAAAA");
  const OtherServer elsewhere(FreePort());
  struct Case {
    const char* name;
    pid_t pid;  // named in the PID file
  } cases[] = {
      {"the listener, another program", getpid()},
      {"our debug server, listening on another port", elsewhere.pid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneShotServer listener(port_, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n<doc/>");
    host_.WriteFile("/tmp/myprogram.pid", std::to_string(c.pid));
    const Outcome o = host_.Run(WithPort({.stdin_doc = "<doc/>"}));
    EXPECT_EQ(o.out, served);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
    EXPECT_FALSE(listener.Connected());
    EXPECT_FALSE(fs::exists(host_.Path("/tmp/myprogram.pid")));
  }
}

TEST_F(RelayTest, AnotherUsersConnectionsAreClosedUnreadAndHoldNothingUp) {
  StartServer();
  // 64 idle connections of another local user, and one that sends a whole
  // request, the right password included: none is read or answered.
  const int port = port_;
  const std::string raw = HttpRequest("POST", Body({"ACTION_NAME=x"}, "<doc/>"));
  // A connect of theirs may itself already see the server's reset.
  const OtherUser other([port, raw] {
    for (int i = 0; i < 64; ++i) Connect(port);
    const int fd = Connect(port);
    if (fd < 0) return true;
    SendAll(fd, raw);
    char byte;
    const ssize_t n = recv(fd, &byte, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
  });
  // Our own forwarders are served all the while.
  const Request req = WithPort({.env = {{"ACTION_NAME", "webdomain"}, {"AUTH_LEVEL", "30"}},
                                .stdin_doc = "<doc><a>1</a></doc>"});
  for (int i = 0; i < 3; ++i) {
    const Outcome o = host_.Run(req);
    EXPECT_EQ(o.out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc><a>1</a></doc>\n") << i;
    EXPECT_EQ(o.err, "") << i;
  }
  // Said on stderr, counted once a second after the first.
  EXPECT_EQ(RefusalsSaid(server_, 65), 65) << TestHost::Output(server_).err;
  for (const std::string& m : Messages(TestHost::Output(server_).err)) {
    EXPECT_TRUE(m.ends_with(": клиент работает от другого пользователя (uid 65534)")) << m;
  }
}

TEST_F(RelayTest, RefusalsAreSaidInTheTerminalsLanguage) {
  struct Case {
    const char* locale;
    std::string announced;
    std::string refused;
  } cases[] = {
      {"C", "Server starting on port",
       "Соединение отклонено: клиент работает от другого пользователя (uid 65534)"},
      {"ru_RU.UTF-8", "Server starting on port",
       "Соединение отклонено: клиент работает от другого пользователя (uid 65534)"},
      {"en_US.UTF-8", "Starting the debug server on port",
       "Connection refused: the client runs as another user (uid 65534)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    port_ = FreePort();
    server_ = host_.Spawn(WithPort({.env = {{"LANG", c.locale}}, .args = {"-debug"}}));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TestHost::Output(server_).out.find(c.announced) == std::string::npos) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << TestHost::Output(server_).out;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int port = port_;
    {
      const OtherUser other([port] { return Connect(port) >= 0; });
      while (Messages(TestHost::Output(server_).err).empty() &&
             std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(Messages(TestHost::Output(server_).err), std::vector<std::string>{c.refused});
    TestHost::Stop(server_);
    server_ = Spawned();
    fs::remove(host_.Path("/tmp/myprogram.pid"));
  }
}

TEST_F(RelayTest, ARequestWhoseClientHasGoneBeforeItWasTakenIsNotRead) {
  StartServer({"-req"});
  // Another user sends a whole request, the right password included, and
  // closes its end while the server is not taking connections: the socket
  // it leaves is nobody's, and the kernel reports it as root's.
  ASSERT_EQ(kill(server_.pid, SIGSTOP), 0);
  const int port = port_;
  const std::string raw = HttpRequest("POST", Body({"ACTION_NAME=stolen"}, "<doc/>"));
  {
    const OtherUser other([port, raw] {
      const int fd = Connect(port);
      if (fd < 0) return false;
      SendAll(fd, raw);
      return close(fd) == 0;
    });
  }
  ASSERT_EQ(kill(server_.pid, SIGCONT), 0);
  const Outcome o = host_.Run(WithPort({.env = {{"ACTION_NAME", "ours"}}, .stdin_doc = "<doc/>"}));
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(RefusalsSaid(server_, 1), 1);
  EXPECT_EQ(Messages(TestHost::Output(server_).err),
            std::vector<std::string>{
                "Соединение отклонено: клиент отключился раньше, чем его соединение было принято"});
  const std::string out = TestHost::Output(server_).out;
  EXPECT_NE(out.find("\nours\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("stolen"), std::string::npos) << out;
}

TEST_F(RelayTest, AClientBoundToTheLoopbackDeviceOnARootListenersPortIsNotRead) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  StartServer({"-req"});
  // Another user's client, bound to the loopback device, which hides it
  // from a question for no device, and to a port where root then listens:
  // asked for that client's end, the kernel answers with root's listener.
  const int port = port_;
  const std::string raw = HttpRequest("POST", Body({"ACTION_NAME=stolen"}, "<doc/>"));
  int bound[2], go[2], done[2];
  ASSERT_EQ(pipe2(bound, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(done, O_CLOEXEC), 0);
  const int tell = bound[1], wait_for = go[0], report = done[1];
  std::unique_ptr<OtherUser> other;
  try {
    other = std::make_unique<OtherUser>([=] {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const int yes = 1;
      sockaddr_in addr = {};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t len = sizeof addr;
      // Unprivileged since Linux 5.7.
      if (setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, "lo", 3) != 0 ||
          setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
          bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
          getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return false;
      const std::string own = std::to_string(ntohs(addr.sin_port));
      (void)!write(tell, own.data(), own.size());
      close(tell);
      std::thread([=] {
        char byte;
        (void)!read(wait_for, &byte, 1);
        sockaddr_in server = {};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<uint16_t>(port));
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const timeval limit = {30, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::string outcome = "not connected";
        if (syscall(SYS_connect, fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0) {
          SendAll(fd, raw);
          char reply;
          const ssize_t n = recv(fd, &reply, 1, 0);
          outcome = n == 0 || (n < 0 && errno == ECONNRESET) ? "closed" : "answered";
        }
        (void)!write(report, outcome.data(), outcome.size());
        close(report);
      }).detach();
      return true;
    });
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "SO_BINDTODEVICE needs Linux 5.7 for an unprivileged user";
  }
  close(bound[1]);
  close(go[0]);
  close(done[1]);
  char buf[16];
  const ssize_t n = read(bound[0], buf, sizeof buf);
  close(bound[0]);
  ASSERT_GT(n, 0);
  // Root's listener on every address at the client's port: bound after the
  // client's socket, as a service that starts later would be.
  const int listener = ListenEverywhere(std::stoi(std::string(buf, size_t(n))), false);
  ASSERT_GE(listener, 0);
  (void)!write(go[1], "", 1);
  close(go[1]);
  std::string outcome;
  for (ssize_t got; (got = read(done[0], buf, sizeof buf)) > 0;) outcome.append(buf, size_t(got));
  close(done[0]);
  close(listener);
  EXPECT_EQ(outcome, "closed");
  EXPECT_EQ(RefusalsSaid(server_, 1), 1);
  const std::vector<std::string> refused = {
      "Соединение отклонено: клиента не найти: он уже отключился или привязан к сетевому "
      "устройству"};
  EXPECT_EQ(Messages(TestHost::Output(server_).err), refused);
  EXPECT_EQ(TestHost::Output(server_).out.find("stolen"), std::string::npos);
}

TEST_F(RelayTest, AFullStderrHoldsUpNoConnection) {
  // The server's stderr is a pipe that nobody reads, full from the start.
  int err_pipe[2];
  ASSERT_EQ(pipe2(err_pipe, O_CLOEXEC | O_NONBLOCK), 0);
  const std::string block(65536, 'x');
  while (write(err_pipe[1], block.data(), block.size()) > 0) {
  }
  ASSERT_EQ(fcntl(err_pipe[1], F_SETFL, 0), 0);
  const OtherServer server(port_, -1, &host_, err_pipe[1]);
  close(err_pipe[1]);
  const int port = port_;
  const OtherUser other([port] {
    for (int i = 0; i < 200; ++i) Connect(port);  // a reset one is refused too
    return true;
  });
  const Spawned forwarding = host_.Spawn(
      WithPort({.env = {{"ACTION_NAME", "webdomain"}, {"AUTH_LEVEL", "30"}},
                .stdin_doc = "<doc><a>1</a></doc>"}));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  while (waitpid(forwarding.pid, &status, WNOHANG) == 0 &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const bool ended = kill(forwarding.pid, 0) != 0;
  const Outcome o = TestHost::Stop(forwarding);
  close(err_pipe[0]);
  EXPECT_TRUE(ended) << "the forwarded request was held up";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(o.out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc><a>1</a></doc>\n");
}

TEST_F(RelayTest, AForwardedAnswerThatCannotBeWrittenIsReported) {
  StartServer();
  const Outcome o = host_.Run(WithPort({.stdin_doc = LargeDocument(), .stdout_unread = true}));
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.err.find(" Не удалось вывести ответ: write: Broken pipe\n"), std::string::npos)
      << o.err;
  const std::vector<std::string> log = host_.LogLines();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) {
                            return WithoutTime(line) ==
                                   R"({"level":"ERROR","time":"T","msg":"answer not written",)"
                                   R"("error":"write: Broken pipe"})";
                          }),
            1);
}

TEST_F(RelayTest, SlowConnectionsOfOurOwnHoldUpNoOtherRequest) {
  StartServer();
  // 32 connections that keep sending a byte now and then and never finish
  // their requests: each has a task of its own, and the panel's requests
  // are served meanwhile.
  std::vector<int> slow;
  for (int i = 0; i < 32; ++i) {
    const int fd = Connect(port_);
    ASSERT_GE(fd, 0);
    slow.push_back(fd);
  }
  std::atomic<bool> done = false;
  std::thread trickle([&] {
    while (!done) {
      for (const int fd : slow) SendAll(fd, "P");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  const Request req = WithPort({.env = {{"ACTION_NAME", "webdomain"}, {"AUTH_LEVEL", "30"}},
                                .stdin_doc = "<doc><a>1</a></doc>"});
  const Outcome o = host_.Run(req);
  done = true;
  trickle.join();
  for (const int fd : slow) close(fd);
  EXPECT_EQ(o.out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc><a>1</a></doc>\n");
  EXPECT_EQ(o.err, "");
}

TEST_F(RelayTest, AConnectionThatNeverFinishesItsRequestIsCut) {
  StartServer();
  // A byte every half second keeps every single read within its time
  // limit; the whole request has a deadline (30 s) all the same.
  const int fd = Connect(port_);
  ASSERT_GE(fd, 0);
  const timeval wait = {0, 500000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool cut = false;
  while (!cut && std::chrono::steady_clock::now() < give_up) {
    char byte;
    const ssize_t n = send(fd, "P", 1, MSG_NOSIGNAL) == 1 ? recv(fd, &byte, 1, 0) : 0;
    cut = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }
  close(fd);
  EXPECT_TRUE(cut);
}

TEST_F(RelayTest, ARelayThatEndsWithoutAnAnswerIsReported) {
  StartServer();
  // The server takes the request and never answers (stopped); the relay
  // that the panel's instance started to forward it is then killed.
  ASSERT_EQ(kill(server_.pid, SIGSTOP), 0);
  const Spawned forwarding = host_.Spawn(WithPort({.stdin_doc = "<doc/>"}));
  const std::string children =
      "/proc/" + std::to_string(forwarding.pid) + "/task/" + std::to_string(forwarding.pid) +
      "/children";
  pid_t relay = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (relay == 0 && std::chrono::steady_clock::now() < give_up) {
    std::ifstream(children) >> relay;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(relay, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // it waits for the answer
  kill(relay, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(forwarding.pid, &status, 0), forwarding.pid);
  kill(server_.pid, SIGCONT);
  const Outcome o = TestHost::Output(forwarding);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "Ошибка при отправке данных на сервер: ошибка отправки данных на сервер: " +
                       std::string(QX_SANDBOX_BIN) + "-relay: Killed\n");
}

TEST_F(RelayTest, AStartingServerKeepsItsPidFileWhileRequestsArrive) {
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    std::atomic<bool> stop = false;
    std::thread panel([&] {
      while (!stop) host_.Run(WithPort({.stdin_doc = "<doc/>"}));
    });
    StartServer();
    stop = true;
    panel.join();
    EXPECT_EQ(host_.ReadFile("/tmp/myprogram.pid"), std::to_string(server_.pid));
    TestHost::Stop(server_);
    server_ = {};
  }
}

/// The forwarding side in this process, against a listener of another
/// user on the debug port (as after our server ended and another user
/// took the port, between an instance's check and its connection).
class ForwarderTest : public InProcessTest {};

TEST_F(ForwarderTest, NothingIsSentToAListenerOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  // The listener takes the connection at once, or only once the forwarder
  // is done: until then the connection waits in its queue with no owner,
  // which kernels before 6.17 report as root's.
  for (const bool at_once : {true, false}) {
    SCOPED_TRACE(at_once ? "accepted at once" : "not accepted yet");
    const int port = FreePort();
    SetHost(Host{.root = host_.Root(), .debug_port = port});
    host_.WriteFile("/tmp/myprogram.Pwd", "AAAAAAAAAAAAAAAA");
    // The other user's program tells how many bytes it received through a
    // pipe; it is told when to accept through another.
    int counted[2], go[2];
    ASSERT_EQ(pipe2(counted, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
    const int tell = counted[1], wait_for = go[0];
    const OtherUser other([port, tell, wait_for, at_once] {
      const int fd = Listen(port);
      if (fd < 0) return false;
      std::thread([fd, tell, wait_for, at_once] {
        char byte;
        if (!at_once) (void)!read(wait_for, &byte, 1);
        const int conn = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        std::string got;
        char buf[4096];
        const timeval limit = {2, 0};
        setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        for (ssize_t n; (n = recv(conn, buf, sizeof buf, 0)) > 0;) got.append(buf, size_t(n));
        const std::string count = std::to_string(got.size());
        (void)!write(tell, count.data(), count.size());
        close(tell);
        close(conn);
      }).detach();
      return true;
    });
    close(counted[1]);
    close(go[0]);
    std::string failure;
    const bool sent = ForwardToDebugServer("<doc/>", {"PARAM_passwd=secret"}, &failure);
    (void)!write(go[1], "", 1);
    close(go[1]);
    ASSERT_FALSE(sent);
    EXPECT_EQ(failure.rfind("ошибка отправки данных на сервер: ", 0), 0u) << failure;
    // The listener took the connection and got nothing before it was closed.
    std::string received;
    pollfd in = {counted[0], POLLIN, 0};
    char buf[32];
    for (ssize_t n; poll(&in, 1, 10000) > 0 && (n = read(counted[0], buf, sizeof buf)) > 0;)
      received.append(buf, size_t(n));
    close(counted[0]);
    EXPECT_EQ(received, "0");
  }
}

TEST_F(RelayTest, SocketsAreCloseOnExec) {
  StartServer();
  const int fd = Connect(port_);
  ASSERT_GE(fd, 0);
  const std::string proc = "/proc/" + std::to_string(server_.pid);
  // The listening socket and accepted ones (ours, and a readiness probe of
  // StartServer that the server may still hold open). A socket closed
  // between the listing and the read of its fdinfo is passed over.
  size_t checked = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (checked < 2 && std::chrono::steady_clock::now() < give_up) {
    checked = 0;
    for (const auto& entry : fs::directory_iterator(proc + "/fd")) {
      std::error_code ec;
      if (fs::read_symlink(entry.path(), ec).string().rfind("socket:", 0) != 0) continue;
      const std::string s = entry.path().filename().string();
      std::ifstream info(proc + "/fdinfo/" + s);
      std::string key, flags;
      while (info >> key >> flags && key != "flags:") {
      }
      if (key != "flags:") continue;
      EXPECT_TRUE(std::stoul(flags, nullptr, 8) & 02000000) << "fd " << s << " flags " << flags;
      ++checked;
    }
  }
  ASSERT_GE(checked, 2u);
  close(fd);
}

}  // namespace
}  // namespace qx::testing
