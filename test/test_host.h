// A simulated host for end-to-end tests: a $QX_ROOT tree with fake tools,
// a user database and host totals, and a way to run the sandbox twin on it
// exactly as the panel runs the plugin; a fixture that points this process
// at such a host, and the expected answers the tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/language.h"
#include "limits/named_limits_for_test.h"
#include "xmlpipe/golden_for_test.h"

namespace qx::testing {

/// What one run of the plugin came to.
struct Outcome {
  std::string out;   ///< stdout
  std::string err;   ///< stderr
  int status = -1;   ///< exit status, or 128 + signal
};

/// One request as the panel sends it.
struct Request {
  std::vector<std::pair<std::string, std::string>> env;  ///< besides QX_ROOT and PATH
  std::string stdin_doc;            ///< the document on stdin
  std::vector<std::string> args;    ///< command-line arguments
  bool keep_stdin_open = false;     ///< never close stdin
  bool stdout_unread = false;       ///< stdout is a pipe whose reader is gone
  /// stdout is a non-blocking pipe, read only after a pause: writes meet
  /// a full pipe (EAGAIN).
  bool stdout_nonblocking = false;
  std::vector<int> closed_fds;      ///< standard descriptors it starts without
  bool sigchld_ignored = false;     ///< started with SIGCHLD ignored
  /// A program, with its arguments, that starts the plugin (strace, ...).
  std::vector<std::string> wrapper;
};

/// A run of the plugin started in the background by TestHost::Spawn.
struct Spawned {
  int pid = -1;
  std::string out_path;  ///< where its stdout goes
  std::string err_path;  ///< where its stderr goes
};

/// A $QX_ROOT tree in a fresh temporary folder, removed at the end.
class TestHost {
 public:
  TestHost();
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  /// The root folder.
  const std::string& Root() const { return root_; }
  /// Where the sandbox finds the fixed path `fixed`.
  std::string Path(std::string_view fixed) const { return root_ + std::string(fixed); }

  /// Makes the fake `tool` answer calls whose arguments begin with `args`
  /// with `output` and `status` (negative: killed by that signal). Rules
  /// are tried in the order they were added.
  void Answer(const std::string& tool, const std::vector<std::string>& args,
              const std::string& output, int status = 0);
  /// Like Answer, for calls whose last argument here need only begin
  /// with the last of `args`.
  void AnswerPrefix(const std::string& tool, const std::vector<std::string>& args,
                    const std::string& output, int status = 0);
  /// Like Answer, with `how` in place of the exit status: "forever" prints
  /// the output again and again until the tool is stopped, "linger"
  /// prints it and exits 0, leaving a child that holds stdout open for a
  /// minute.
  void AnswerAs(const std::string& tool, const std::vector<std::string>& args,
                const std::string& output, const std::string& how);
  /// Adds a user with home directory `home` to the user database.
  void AddUser(const std::string& name, const std::string& home);
  /// Writes `content` to the fixed path `fixed` under the root.
  void WriteFile(std::string_view fixed, const std::string& content) const;
  /// Reads the file at the fixed path `fixed` under the root ("" if none).
  std::string ReadFile(std::string_view fixed) const;

  /// Runs the sandbox twin with `req`.
  Outcome Run(const Request& req) const;

  /// Starts the sandbox twin with `req` (stdin: `req.stdin_doc`) and
  /// returns at once.
  Spawned Spawn(const Request& req) const;
  /// What `run` has printed so far (status -1 while it runs).
  static Outcome Output(const Spawned& run);
  /// Kills `run` (SIGKILL), waits for it and returns its output and status.
  static Outcome Stop(const Spawned& run);

  /// Every recorded tool call, oldest first: the tool's name, then its
  /// arguments.
  std::vector<std::vector<std::string>> Calls() const;
  /// The lines of the log file, without their newlines.
  std::vector<std::string> LogLines() const;

 private:
  void AddRule(const std::string& tool, const std::vector<std::string>& args, bool whole_last,
               const std::string& output, const std::string& status);

  std::string root_;
  int rules_ = 0;
};

/// `req` with the plugin's address space, and that of the programs it
/// runs, limited to `bytes` (prlimit). Not in a sanitizer build: it
/// reserves terabytes of address space up front.
Request WithAddressSpace(Request req, uint64_t bytes);

/// A log line with the value of its "time" member replaced by "T".
std::string WithoutTime(const std::string& line);

/// Points this process's host, PATH and QX_ROOT at a fresh test host, for
/// tests that call the plugin's own functions, and puts them back after.
class InProcessTest : public ::testing::Test {
 protected:
  /// `debug`: run with the printouts of the -debug option.
  explicit InProcessTest(bool debug = false) : debug_(debug) {}

  void SetUp() override;
  void TearDown() override;

  /// Sends the tools that are called by their bare names, and the host's
  /// fixed paths, to `host`.
  void Use(const TestHost& host);

  TestHost host_;

 private:
  bool debug_;
  std::string saved_path_;
};

/// A file of test/fixtures.
std::string Fixture(const std::string& name);
/// The names of the preset addon files, in the order -init makes them
/// (test/fixtures/preset_addon_files, which the package life cycle test reads too).
std::vector<std::string> AddonFiles();
/// The error document for `text` in `lang` as the plugin prints it.
std::string ErrorAnswer(const std::string& text, Lang lang = Lang::kRu);
/// True when `text` holds a Cyrillic letter.
bool HasCyrillic(std::string_view text);
/// The panel call that tells `user` of a failed request.
std::vector<std::string> Notice(const std::string& user, const std::string& text);
/// How many times `what` stands in `text`, overlaps included.
int Count(const std::string& text, const std::string& what);

/// A plugin element `name` holding `text`.
std::string El(const std::string& name, const std::string& text);
/// A selection list of the limits page.
std::string Slist(const std::string& name, const std::vector<std::string>& keys);

/// Numbers for the limits that a case names, by form name ("qxcpu").
using NamedNumbers = std::map<std::string, int64_t, std::less<>>;

/// The selection lists and texts of the values block, made from each
/// limit's test values (kSampleLimits), for a record whose defaults
/// `defaults` names (0 for the rest), in the server defaults form when
/// `srv`.
std::string ListsAndTexts(const NamedNumbers& defaults, bool srv = false, Lang lang = Lang::kRu);
/// The captions of the limits page, made from each limit's test values.
std::string Captions(bool srv = false, Lang lang = Lang::kRu);

/// The slider values of the limits page on a test host, in the order of
/// the limits table: the value `values` names, or for a limit it does not
/// name where its test values say its slider starts when no record or
/// default gives it one.
std::string Sliders(const NamedNumbers& values);
/// The type elements of the values block, in the order of the limits
/// table: the type `types` names, or "Unlimited" (a record without a value
/// of its own in the listing) for a limit it does not name.
std::string Types(const NamedLimits& types);

}  // namespace qx::testing
