/*
 * Builds a throwaway root folder with fake tools, runs the sandbox program on it as a child
 * process, and collects its output and the tool calls it made. Answers for the tools are written
 * as numbered rule files, so they and any other files must be in place before Run or Spawn starts
 * the child. Run waits for the child itself, while a child from Spawn is reaped only by Stop. The
 * in-process fixture instead changes state of the whole test process (PATH, QX_ROOT, the host and
 * the options) and must undo it. The functions at the end build expected XML by walking kLimits,
 * so its order is the order of the elements.
 */
#include "test_host.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "base/catalogue.h"
#include "base/env_map.h"
#include "base/host.h"
#include "base/options.h"
#include "forms/error_document.h"
#include "xmlpipe/tag_space.h"

namespace fs = std::filesystem;

namespace qx::testing {

namespace {

// The constructor links each of these to the same fake program. Those in /usr/sbin can be found by
// bare name, as that folder is put on PATH; mgrctl lies in a folder that is not added.
constexpr const char* kTools[] = {"/usr/local/mgr5/sbin/mgrctl", "/usr/sbin/qxctl",
                                  "/usr/sbin/zbrctl", "/usr/sbin/qxps", "/usr/sbin/qx-stats"};

// Keeps an argument on one line and free of raw tabs, which separate the fields of a rule. The
// backslash is doubled too, or an argument holding a backslash and a t would look the same as one
// holding a tab. Calls decodes the same scheme.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  return out;
}

// A file that cannot be opened reads as "", so callers cannot tell a missing file from an empty
// one.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Starts the sandbox twin on the host at `root` with the arguments and
/// environment of `req`, its standard descriptors set up by `fa`; returns
/// what posix_spawn returns.
int SpawnSandbox(const std::string& root, const Request& req,
                 const posix_spawn_file_actions_t* fa, pid_t* pid) {
  // The child gets this list and nothing of the test process's own environment, so the locale of
  // whoever runs the tests cannot change a result.
  std::vector<std::string> env = {"QX_ROOT=" + root,
                                  "PATH=" + root + "/usr/sbin:/usr/bin:/bin", "TZ=UTC"};
  for (const auto& [k, v] : req.env) env.push_back(k + "=" + v);
  // The pointers lead into the strings of env, so they are taken only once the list is complete: a
  // later push_back could move the strings. The same holds for args and argv below.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args;
  // GNU env sets the disposition that posix_spawn cannot.
  if (req.sigchld_ignored) args = {"/usr/bin/env", "--ignore-signal=CHLD"};
  // Each program starts the rest of the line, so the order matters: env, then the wrapper, then
  // the sandbox with its arguments. With both set this gives "/usr/bin/env --ignore-signal=CHLD
  // /usr/bin/prlimit ... sandbox args".
  args.insert(args.end(), req.wrapper.begin(), req.wrapper.end());
  args.push_back(QX_SANDBOX_BIN);
  args.insert(args.end(), req.args.begin(), req.args.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // posix_spawn does not search PATH, so a wrapper that comes first must be a full path. It
  // returns the error number itself, 0 for success.
  return posix_spawn(pid, argv[0], fa, nullptr, argv.data(), envp.data());
}

}  // namespace

TestHost::TestHost() {
  std::string templ = (fs::temp_directory_path() / "qxhost.XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so root_ can be set only afterwards.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp");
  root_ = templ;
  for (const char* dir : {"/var/log", "/tmp", "/etc", "/proc", "/usr/sbin",
                          "/usr/local/mgr5/sbin", "/usr/local/mgr5/etc/sql", "/home"})
    fs::create_directories(root_ + dir);
  for (const char* tool : kTools) fs::create_symlink(QX_FAKE_TOOL_BIN, root_ + tool);
  WriteFile("/etc/passwd", "root:x:0:0:root:/root:/bin/bash\n");
  WriteFile("/proc/meminfo", "MemTotal:        4096000 kB\nMemFree:         1024000 kB\n"
                             "SwapTotal:       2048000 kB\nSwapFree:        2048000 kB\n");
  WriteFile("/proc/cpuinfo", "processor\t: 0\nmodel name\t: Test\n\nprocessor\t: 1\n"
                             "model name\t: Test\n\n");
}

TestHost::~TestHost() {
  // The error_code form does not throw on a failed removal; an exception leaving a destructor
  // would end the whole test program.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void TestHost::Answer(const std::string& tool, const std::vector<std::string>& args,
                      const std::string& output, int status) {
  AddRule(tool, args, true, output, std::to_string(status));
}

void TestHost::AnswerPrefix(const std::string& tool, const std::vector<std::string>& args,
                            const std::string& output, int status) {
  AddRule(tool, args, false, output, std::to_string(status));
}

void TestHost::AnswerAs(const std::string& tool, const std::vector<std::string>& args,
                        const std::string& output, const std::string& how) {
  AddRule(tool, args, true, output, how);
}

// Writes one rule file: the pattern, the status, then the output, which comes last and unescaped
// so that it may hold newlines. Every argument in the pattern ends with a tab. Keeping the last
// tab demands a whole last argument; dropping it makes "set", "10" fit a call with "100" as well.
void TestHost::AddRule(const std::string& tool, const std::vector<std::string>& args,
                       bool whole_last, const std::string& output, const std::string& status) {
  const std::string dir = root_ + "/fake/" + tool;
  fs::create_directories(dir);
  std::string pattern;
  for (const std::string& a : args) pattern += Escape(a) + "\t";
  if (!whole_last && !pattern.empty()) pattern.pop_back();
  char name[16];
  // Zero padding makes the names sort in the order the rules were added, 0009 before 0010, up to
  // 9999. The counter is shared by all tools of the host.
  snprintf(name, sizeof name, "%04d", rules_++);
  std::ofstream(dir + "/" + name, std::ios::binary)
      << pattern << "\n" << status << "\n" << output;
}

// Appends to the file the constructor wrote. All added users share uid and gid 1000, so only name
// and home tell them apart.
void TestHost::AddUser(const std::string& name, const std::string& home) {
  std::ofstream(Path("/etc/passwd"), std::ios::app)
      << name << ":x:1000:1000::" << home << ":/bin/sh\n";
}

// Replaces what the file held. The folder must exist already, since an ofstream creates none.
void TestHost::WriteFile(std::string_view fixed, const std::string& content) const {
  std::ofstream(Path(fixed), std::ios::binary | std::ios::trunc) << content;
}

std::string TestHost::ReadFile(std::string_view fixed) const { return Slurp(Path(fixed)); }

Outcome TestHost::Run(const Request& req) const {
  const std::string in_path = root_ + "/.stdin", out_path = root_ + "/.stdout",
                    err_path = root_ + "/.stderr";
  std::ofstream(in_path, std::ios::binary | std::ios::trunc) << req.stdin_doc;

  int pipe_fds[2] = {-1, -1};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (req.keep_stdin_open) {
    // The parent holds the write end until the child has ended, so the child never sees end of
    // file. O_CLOEXEC keeps the child from inheriting the original descriptors; the copy made by
    // dup2 stays open.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_adddup2(&fa, pipe_fds[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&fa, 0, in_path.c_str(), O_RDONLY, 0);
  }
  int out_fds[2] = {-1, -1};
  if (req.stdout_unread || req.stdout_nonblocking) {
    if (pipe2(out_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // With the read end gone before the child starts, its first write already meets a broken pipe.
    if (req.stdout_unread) close(out_fds[0]), out_fds[0] = -1;
    // The flag belongs to the open pipe end, not to the descriptor number, so the child's copy
    // made by dup2 is non-blocking too.
    if (req.stdout_nonblocking) fcntl(out_fds[1], F_SETFL, O_NONBLOCK);
    posix_spawn_file_actions_adddup2(&fa, out_fds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order they were added. Closing must come last, or the opens above
  // would fill the descriptor again.
  for (const int fd : req.closed_fds) posix_spawn_file_actions_addclose(&fa, fd);
  pid_t pid;
  const int rc = SpawnSandbox(root_, req, &fa, &pid);
  posix_spawn_file_actions_destroy(&fa);
  // The parent's copy of the write end has to go before the reader starts, or the pipe would never
  // reach its end.
  if (out_fds[1] >= 0) close(out_fds[1]);
  if (rc != 0) throw std::runtime_error("cannot start the sandbox");
  // The non-blocking pipe is read from a pause on, to its end.
  std::string piped;
  std::thread reader;
  if (req.stdout_nonblocking) {
    // Reading happens in a thread of its own because the child may be unable to finish until the
    // pipe is drained, while this thread waits for the child.
    reader = std::thread([&piped, fd = out_fds[0]] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      char buf[4096];
      for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
        if (n > 0) piped.append(buf, static_cast<size_t>(n));
        else if (errno != EINTR) break;
      }
      close(fd);
    });
  }

  // A hung plugin fails the test instead of hanging the suite. A safety
  // net, not a speed check: slow sanitizer builds must stay well within it.
  int wstatus = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  // waitpid returns 0 while the child runs. After the kill the loop goes on until the child is
  // reaped, so a hung run comes back with status 137 (128 + 9).
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (pipe_fds[0] >= 0) close(pipe_fds[0]), close(pipe_fds[1]);
  // Joined before piped is read below, as the thread still appends to it until then.
  if (reader.joinable()) reader.join();

  Outcome o;
  if (req.stdout_nonblocking) o.out = piped;
  else if (!req.stdout_unread) o.out = Slurp(out_path);
  o.err = Slurp(err_path);
  o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return o;
}

// Uses only the environment, arguments, wrapper, SIGCHLD setting and stdin document of the
// request; the fields that shape pipes or close descriptors have no effect here.
Spawned TestHost::Spawn(const Request& req) const {
  static int count = 0;
  Spawned run;
  // The number is shared by all hosts of the process and grows with each call, so several runs on
  // one host keep separate files.
  const std::string base = root_ + "/.spawned" + std::to_string(++count);
  run.out_path = base + ".out";
  run.err_path = base + ".err";
  std::ofstream(base + ".in", std::ios::binary | std::ios::trunc) << req.stdin_doc;

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, (base + ".in").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, run.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, run.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  const int rc = SpawnSandbox(root_, req, &fa, &pid);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start the sandbox");
  run.pid = pid;
  return run;
}

// Reads the files as they stand, so the output of a run still going may stop in the middle of a
// line.
Outcome TestHost::Output(const Spawned& run) {
  return {Slurp(run.out_path), Slurp(run.err_path), -1};
}

Outcome TestHost::Stop(const Spawned& run) {
  // A child that has already ended stays a zombie until waitpid, so its pid still belongs to it
  // and its own exit status is returned. Call this once per run, since afterwards the pid may go
  // to another process.
  kill(run.pid, SIGKILL);
  int wstatus = 0;
  waitpid(run.pid, &wstatus, 0);
  Outcome o = Output(run);
  o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return o;
}

std::vector<std::vector<std::string>> TestHost::Calls() const {
  std::vector<std::vector<std::string>> calls;
  std::ifstream in(root_ + "/calls", std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // Starts with one empty field, and each raw tab opens another: "qxctl", tab, "set", tab gives
    // "qxctl", "set" and "", the last of which is dropped below.
    std::vector<std::string> call(1);
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\t') {
        call.emplace_back();
      } else if (line[i] == '\\' && i + 1 < line.size()) {
        // Takes the character after the backslash: t and n become tab and newline, anything else
        // stands for itself, which turns a doubled backslash back into one.
        const char c = line[++i];
        call.back().push_back(c == 't' ? '\t' : c == 'n' ? '\n' : c);
      } else {
        call.back().push_back(line[i]);
      }
    }
    call.pop_back();  // every field ends with a tab
    calls.push_back(call);
  }
  return calls;
}

// Gives an empty list when no log file was written.
std::vector<std::string> TestHost::LogLines() const {
  std::vector<std::string> lines;
  std::ifstream in(Path("/var/log/qxplugin.log"), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

Request WithAddressSpace(Request req, uint64_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  return req;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return req;
#endif
#endif
  // Goes in front of a wrapper already set, so the limit covers that program too; it is inherited
  // by whatever prlimit starts. The "--" ends prlimit's own options.
  std::vector<std::string> wrapper = {"/usr/bin/prlimit", "--as=" + std::to_string(bytes), "--"};
  wrapper.insert(wrapper.end(), req.wrapper.begin(), req.wrapper.end());
  req.wrapper = std::move(wrapper);
  return req;
}

// Turns {"time":"12:00","a":1} into {"time":"T","a":1}; a line without the key comes back
// unchanged. The value must have its closing quote, as substr throws when end is npos.
std::string WithoutTime(const std::string& line) {
  const std::string key = "\"time\":\"";
  const size_t start = line.find(key);
  if (start == std::string::npos) return line;
  const size_t end = line.find('"', start + key.size());
  return line.substr(0, start + key.size()) + "T" + line.substr(end);
}

void InProcessTest::SetUp() {
  // Saved before Use changes PATH, because both Use and TearDown build on this value.
  saved_path_ = getenv("PATH");
  Use(host_);
  SetOptions(Options{.debug = debug_});
}

// Runs before host_ is destroyed, so the process no longer points at the folder when it is
// deleted. QX_ROOT is removed, not set back to an earlier value.
void InProcessTest::TearDown() {
  SetOptions(Options{});
  SetHost(Host{});
  unsetenv("QX_ROOT");
  setenv("PATH", saved_path_.c_str(), 1);
}

void InProcessTest::Use(const TestHost& host) {
  // Built from the saved PATH rather than the current one, so a second call replaces the former
  // host instead of stacking both.
  setenv("PATH", (host.Root() + "/usr/sbin:" + saved_path_).c_str(), 1);
  setenv("QX_ROOT", host.Root().c_str(), 1);
  SetHost(Host{.root = host.Root()});
}

std::string Fixture(const std::string& name) {
  return Slurp(std::string(QX_SOURCE_DIR) + "/test/fixtures/" + name);
}

std::vector<std::string> AddonFiles() {
  std::vector<std::string> names;
  std::istringstream list(Fixture("preset_addon_files"));
  for (std::string name; std::getline(list, name);) names.push_back(name);
  return names;
}

// Made with the program's own functions instead of a literal, so a change in the markup of error
// documents moves the expectation along with it.
std::string ErrorAnswer(const std::string& text, Lang lang) {
  return RemoveSpaceBetweenTags(ErrorDocument(text, lang));
}

bool HasCyrillic(std::string_view text) {
  // U+0400 to U+04FF: UTF-8 lead bytes 0xD0 to 0xD3.
  return std::any_of(text.begin(), text.end(), [](char c) {
    // char may be signed, and then a byte such as 0xD0 would be negative and fail the comparison.
    const auto b = static_cast<unsigned char>(c);
    return b >= 0xD0 && b <= 0xD3;
  });
}

// The tool's name comes first, as in the entries of Calls, so the two can be compared directly.
std::vector<std::string> Notice(const std::string& user, const std::string& text) {
  return {"mgrctl", "-m", "notify", "notify.post", "user=" + user, "msg=" + text, "level=danger"};
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // Moves on by one character, not by the length of the match, so "aa" is found twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The text goes in as it is, so characters special to XML must already be escaped by the caller.
std::string El(const std::string& name, const std::string& text) {
  return "<" + name + " tervalion=\"yes\">" + text + "</" + name + ">";
}

std::string Slist(const std::string& name, const std::vector<std::string>& keys) {
  std::string list = "<slist tervalion=\"yes\" name=\"" + name + "\">";
  for (const std::string& k : keys) {
    list += "<val tervalion=\"yes\" key=\"" + k + "\">" + k + "</val>";
  }
  return list + "</slist>";
}

std::string Sliders(const NamedNumbers& values) {
  // The loop below looks up only names from kLimits and would pass over a misspelt one, so each
  // name is first handed to ExpectLimitNames. The empty string merely fills the value its argument
  // type asks for.
  for (const auto& [name, value] : values) ExpectLimitNames({{name, ""}});
  std::string sliders;
  for (const Limit& limit : kLimits) {
    const SampleLimit& sample = SampleOf(limit);
    const std::string name(limit.name);
    const auto it = values.find(name);
    // Decided by whether the name is present, not by its value: a named 0 is shown as 0 and does
    // not give way to the fallback.
    const int64_t value = it != values.end() ? it->second : sample.fallback;
    sliders += "<" + name + " tervalion=\"yes\" max=\"" + std::to_string(sample.max) +
               "\" min=\"10\" step=\"10\">" + std::to_string(value) + "</" + name + ">";
  }
  return sliders;
}

namespace {

/// How N_default shows a default of 0, and of 1 for a limit that can be
/// switched off.
constexpr Translations kNotLimited = {.ru = "не лимитировано", .en = "unlimited"};
constexpr Translations kSwitchedOff = {.ru = "отключено", .en = "off"};

// Copies into a std::string so that the result can be joined with + below.
std::string Text(const Translations& t, Lang lang) { return std::string(TextIn(t, lang)); }

}  // namespace

std::string ListsAndTexts(const NamedNumbers& defaults, bool srv, Lang lang) {
  for (const auto& [name, value] : defaults) ExpectLimitNames({{name, ""}});
  std::string lists, texts;
  for (const Limit& limit : kLimits) {
    const SampleLimit& sample = SampleOf(limit);
    const std::string name(limit.name);
    std::vector<std::string> types = {"Unlimited", "Custom"};
    // Goes between the other two: Unlimited, Default, Custom. The server form leaves it out, and
    // Off, where a limit has it, comes last in both forms.
    if (!srv) types.insert(types.begin() + 1, "Default");
    if (sample.optional) types.emplace_back("Off");
    lists += Slist(name + "type", types);
    const auto it = defaults.find(name);
    const int64_t d = it != defaults.end() ? it->second : 0;
    // A default of 0 reads as unlimited for every limit. A 1 reads as off only where the limit is
    // optional; elsewhere it is filled into the limit's own text like any larger number.
    const std::string shown = d == 0                      ? Text(kNotLimited, lang)
                              : d == 1 && sample.optional ? Text(kSwitchedOff, lang)
                                                          : Fill(TextIn(sample.shown_value, lang),
                                                                 {std::to_string(d)});
    texts += El(name + "_unlimited", Text(sample.unlimited, lang)) +
             El(name + "_default", Text(sample.default_prefix, lang) + shown);
    if (sample.optional) texts += El(name + "_off", Text(sample.off, lang));
  }
  // All lists come before all texts, which is why one loop gathers them in two strings.
  return lists + texts;
}

// The server form differs only in the page title; the captions of the limits are the same in both.
std::string Captions(bool srv, Lang lang) {
  constexpr Translations kSwitch = {.ru = "Включить изоляцию Zembra",
                                     .en = "Enable Zembra isolation"};
  constexpr Translations kPage = {.ru = "Лимиты и изоляция QX", .en = "QX limits and isolation"};
  constexpr Translations kDefaultsPage = {
      .ru = "Лимиты и изоляция QX (глобальные значения по умолчанию)",
      .en = "QX limits and isolation (global defaults)"};
  const auto msg = [](const std::string& name, const std::string& text) {
    return "<msg tervalion=\"yes\" name=\"" + name + "\">" + text + "</msg>";
  };
  std::string captions =
      msg("qxfs", Text(kSwitch, lang)) + msg("qxlimits", Text(srv ? kDefaultsPage : kPage, lang));
  for (const Limit& limit : kLimits) {
    const std::string field = std::string(limit.name) + "type";
    const std::string caption = Text(SampleOf(limit).caption, lang);
    // The same caption serves as the field's label and as its hint.
    captions += msg(field, caption) + msg("hint_" + field, caption);
  }
  return captions;
}

// A limit that is not named still gets its element, so the result has one per row of the table.
std::string Types(const NamedLimits& types) {
  ExpectLimitNames(types);
  std::string elements;
  for (const Limit& limit : kLimits) {
    const auto it = types.find(limit.name);
    elements += El(std::string(limit.name) + "type", it != types.end() ? it->second : "Unlimited");
  }
  return elements;
}

}  // namespace qx::testing
