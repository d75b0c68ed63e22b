#include "app/self_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "base/file_io.h"
#include "base/host.h"
#include "base/read_buffer.h"
#include "base/runner.h"
#include "base/text.h"
#include "forms/preset_addon.h"
#include "forms/preset_edit.h"
#include "limits/listing.h"
#include "limits/sliders.h"
#include "limits/user_limits.h"
#include "tools/mgrctl.h"
#include "tools/qx_tools.h"
#include "xmlpipe/ascii_case.h"
#include "xmlpipe/xml_reader.h"

namespace qx {

namespace {

/// The handler the description must name: the plugin's file name.
constexpr std::string_view kHandlerName = "qx-isp-plugin";
/// The mode the packages give the plugin and its relay.
constexpr mode_t kInstalledMode = 0750;
/// A log larger than this is not being rotated.
constexpr int64_t kLargeLog = int64_t{1} << 30;
/// How many names a list of users shows.
constexpr size_t kNamesShown = 5;
/// Where the packages come from, for advice to put them back.
constexpr std::string_view kReinstall = "reinstall the package qx-isp-plugin";

CheckLine Ok(std::string subject, std::string found) {
  return {Verdict::kOk, std::move(subject), std::move(found), {}};
}
CheckLine Warn(std::string subject, std::string found, std::string advice) {
  return {Verdict::kWarn, std::move(subject), std::move(found), std::move(advice)};
}
CheckLine Fail(std::string subject, std::string found, std::string advice) {
  return {Verdict::kFail, std::move(subject), std::move(found), std::move(advice)};
}

/// Prints the checks as they are made and counts them.
class Report {
 public:
  void Add(const CheckLine& line) {
    ++counts_[static_cast<int>(line.verdict)];
    WriteAll(STDOUT_FILENO, FormatCheckLine(line) + "\n");
  }
  /// Prints the count; the exit status.
  int Finish() const {
    const int total = counts_[0] + counts_[1] + counts_[2];
    WriteAll(STDOUT_FILENO, std::to_string(total) + " checks: " + std::to_string(counts_[0]) +
                                " ok, " + std::to_string(counts_[1]) + " warn, " +
                                std::to_string(counts_[2]) + " FAIL\n");
    return counts_[2] == 0 ? 0 : 1;
  }

 private:
  int counts_[3] = {0, 0, 0};
};

std::string Octal(mode_t mode) {
  std::string text;
  for (int shift = 9; shift >= 0; shift -= 3) text.push_back(char('0' + ((mode >> shift) & 7)));
  return text;
}

/// `n` and the noun for it: "1 record", "2 records".
std::string Count(size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

/// The folder part of `path`.
std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/')); }

/// "a, b, c and 2 more": the first few of `names`.
std::string FirstNames(const std::vector<std::string>& names) {
  std::vector<std::string> shown(names.begin(),
                                 names.begin() + std::min(names.size(), kNamesShown));
  std::string text = Join(shown, ", ");
  if (names.size() > shown.size())
    text += " and " + std::to_string(names.size() - shown.size()) + " more";
  return text;
}

/// The installed executable at `fixed`: a regular file of the host's owner
/// with the packages' mode. `missing` is the verdict when it is not there,
/// and `lost` what does not work then.
CheckLine InstalledExecutable(std::string subject, std::string_view fixed, Verdict missing,
                              std::string_view lost) {
  const std::string path = host().Path(fixed);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    const int e = errno;
    return {e == ENOENT ? missing : Verdict::kFail, std::move(subject), SysError(path, e),
            std::string(lost) + ": " + std::string(kReinstall)};
  }
  if (!S_ISREG(st.st_mode)) return Fail(subject, path + " is not a file", std::string(kReinstall));
  const mode_t mode = st.st_mode & 07777;
  const std::string found = path + ": owner " +
                            (st.st_uid == 0 ? "root" : "uid " + std::to_string(st.st_uid)) +
                            ", mode " + Octal(mode);
  const std::string chmod = "chmod " + Octal(kInstalledMode) + " " + path;
  if (st.st_uid != host().owner) {
    const std::string owner = host().owner == 0 ? "root:root" : std::to_string(host().owner);
    return Fail(subject, found, "it runs as root and must be root's: chown " + owner + " " + path);
  }
  if ((mode & 022) != 0) return Fail(subject, found + ", writable by others", chmod);
  if ((mode & S_IXUSR) == 0) return Fail(subject, found + ", not executable", chmod);
  if (mode != kInstalledMode)
    return Warn(subject, found, chmod + " (as the package installs it: others get no access)");
  return Ok(std::move(subject), found);
}

/// The plugin description: there, well-formed, naming our handler and,
/// under it, every function and event that the dispatcher serves.
CheckLine Description() {
  const std::string subject = "description";
  const std::string path = host().Path(paths::kDescription);
  const std::string advice =
      std::string(kReinstall) + " (the panel reads the description when it restarts)";
  std::string text, err;
  if (!ReadFile(path, &text, &err)) return Fail(subject, err, advice);
  XmlReader reader(text);
  bool ours = false, in_ours = false;
  std::set<std::string, std::less<>> named;
  for (;;) {
    if (!reader.Next()) return Fail(subject, path + " is not well-formed XML", advice);
    const Token& t = reader.Current();
    if (t.kind == TokenKind::kNone) break;
    if (t.kind == TokenKind::kEndElement && t.name == "handler") in_ours = false;
    if (t.kind != TokenKind::kStartElement) continue;
    std::string_view name;
    for (const Attr& a : t.attrs)
      if (a.name == "name") name = a.value;
    if (t.name == "handler" && name == kHandlerName) ours = in_ours = true;
    if (in_ours && (t.name == "func" || t.name == "event")) named.emplace(name);
  }
  if (!ours)
    return Fail(subject, path + " names no handler " + std::string(kHandlerName), advice);
  std::vector<std::string> unnamed, extra;
  std::set<std::string_view> served;
  for (const Route& r : Routes()) {
    served.insert(r.name);
    if (!named.contains(r.name)) unnamed.emplace_back(r.name);
  }
  for (const std::string& n : named)
    if (!served.contains(n)) extra.push_back(n);
  if (!unnamed.empty())
    return Fail(subject, path + " does not name " + Join(unnamed, ", ") +
                             ": the panel does not call the plugin for them",
                advice);
  if (!extra.empty())
    return Warn(subject, path + " names " + Join(extra, ", ") + ", which the plugin does not serve",
                advice);
  return Ok(subject, path + " names the handler " + std::string(kHandlerName) + " and its " +
                         std::to_string(served.size()) + " functions and events");
}

/// The log: it can be appended to (opened without creating it), and its
/// size.
CheckLine Log() {
  const std::string subject = "log";
  const std::string path = host().Path(paths::kLog);
  const std::string advice =
      "every run of the plugin ends at once without it: make it a file that root can append to";
  // Opened without waiting on a FIFO that nobody reads, and kept only
  // when it is a regular file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0 && errno == ENOENT) {
    const std::string dir = Folder(path);
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
      return Fail(subject, SysError(path + " is missing, and " + dir), advice);
    return Ok(subject, path + " is not there yet; the first request creates it");
  }
  // What is not a regular file holds the plugin up (a FIFO nobody reads)
  // or keeps no entries.
  const auto not_regular = [&](mode_t mode) {
    return Fail(subject, path + " is " + std::string(FileKind(mode)) + ", not a regular file",
                "the plugin waits on it or its entries are lost: make it a file that root can "
                "append to");
  };
  struct stat st;
  if (fd < 0 && errno == ENXIO && ::stat(path.c_str(), &st) == 0) return not_regular(st.st_mode);
  if (fd < 0) return Fail(subject, SysError(path), advice);
  const bool sized = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (!sized) return Fail(subject, SysError("stat " + path), advice);
  if (!S_ISREG(st.st_mode)) return not_regular(st.st_mode);
  const std::string found = path + ": appendable, " + Count(uint64_t(st.st_size), "byte", "bytes");
  if (st.st_size > kLargeLog)
    return Warn(subject, found, "it is not being rotated: see /etc/logrotate.d/qx-isp-plugin");
  return Ok(subject, found);
}

/// A tool the plugin runs: at its fixed path, and by its bare name for
/// the queries that find it on PATH.
struct Tool {
  std::string_view name;
  std::string_view fixed;
  bool on_path;   ///< queried by its bare name
  bool optional;  ///< a host may go without it
  std::string_view lost;  ///< what does not work without it
};

constexpr Tool kTools[] = {
    {"qxctl", paths::kQxctl, true, false, "limits can be neither shown nor saved"},
    {"qxps", paths::kQxps, false, false, "the container pages stay empty"},
    {"qx-stats", paths::kQxStats, false, false, "the usage reports stay empty"},
    {"zbrctl", paths::kZbrctl, true, true, "isolation is off and cannot be turned on"},
};

/// The tool at its fixed path: an executable file. `*there` tells whether
/// anything is at the path.
CheckLine FixedTool(const Tool& tool, bool* there) {
  const std::string subject = "tool " + std::string(tool.name);
  const std::string path = host().Path(tool.fixed);
  struct stat st;
  *there = ::stat(path.c_str(), &st) == 0;
  if (!*there) {
    const int e = errno;
    const std::string install =
        tool.optional
            ? "install the Zembra isolation tool in " + Folder(path) + " if isolation is wanted"
            : "install the QX limits tools (qxctl, qxps, qx-stats) in " + Folder(path);
    return {e == ENOENT && tool.optional ? Verdict::kWarn : Verdict::kFail, subject,
            SysError(path, e), std::string(tool.lost) + ": " + install};
  }
  if (!S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0 || ::access(path.c_str(), X_OK) != 0)
    return Fail(subject, path + " is not an executable file",
                std::string(tool.lost) + ": chmod 0755 " + path);
  return Ok(subject, path + " is executable");
}

/// The file that running `name` by its bare name starts, as the runner's
/// posix_spawnp finds it: the first executable file of that name in the
/// folders of PATH (/bin:/usr/bin without one). "" when there is none.
std::string FindOnPath(std::string_view name) {
  const char* env = std::getenv("PATH");
  for (const std::string_view dir : Split(env != nullptr ? env : "/bin:/usr/bin", ':')) {
    const std::string file = (dir.empty() ? "." : std::string(dir)) + "/" + std::string(name);
    struct stat st;
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0)
      return file;
  }
  return {};
}

/// True when `folder` is one of the folders of PATH (the same folder by
/// another name, /sbin for /usr/sbin, included).
bool FolderOnPath(const std::string& folder) {
  const char* env = std::getenv("PATH");
  struct stat want;
  if (env == nullptr || ::stat(folder.c_str(), &want) != 0) return false;
  for (const std::string_view dir : Split(env, ':')) {
    struct stat st;
    if (!dir.empty() && ::stat(std::string(dir).c_str(), &st) == 0 && st.st_dev == want.st_dev &&
        st.st_ino == want.st_ino)
      return true;
  }
  return false;
}

/// The tool as its queries find it on PATH: the same file as at its fixed
/// path. `*found` tells whether PATH finds one at all.
CheckLine PathTool(const Tool& tool, bool* found) {
  const std::string subject = "tool " + std::string(tool.name) + " on PATH";
  const std::string fixed = host().Path(tool.fixed);
  const std::string file = FindOnPath(tool.name);
  *found = !file.empty();
  const char* path_env = std::getenv("PATH");
  if (file.empty()) {
    const std::string lost = tool.optional ? "isolation reads as off"
                                           : "the forms answer \"QX user info get error\"";
    return Fail(subject,
                "PATH (" + std::string(path_env != nullptr ? path_env : "") + ") finds no " +
                    std::string(tool.name),
                lost + ": put " + Folder(fixed) + " on the PATH");
  }
  struct stat a, b;
  if (::stat(fixed.c_str(), &a) == 0 && ::stat(file.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
      a.st_ino == b.st_ino)
    return Ok(subject, "PATH finds " + file + ", the same file");
  return Warn(subject, "PATH finds " + file + ", not " + fixed,
              "the queries run the one and the changes the other: remove " + file + " or put " +
                  Folder(fixed) + " first on the PATH");
}

/// The record names of the limits listing, and whether it has defaults.
class ListingNames final : public ListingSink {
 public:
  void Restart() override {
    names_.clear();
    records_ = 0;
    has_defaults_ = false;
  }
  void Row(const ListingRow& row) override {
    if (row.uname == "default") {
      has_defaults_ = true;
      return;
    }
    ++records_;
    names_.insert(row.uname);
  }

  bool Has(const std::string& name) const { return names_.contains(name); }
  size_t Records() const { return records_; }
  bool HasDefaults() const { return has_defaults_; }

 private:
  std::set<std::string> names_;
  size_t records_ = 0;
  bool has_defaults_ = false;
};

/// The limits listing: qxctl answers, and what it prints reads as the
/// listing. `*read` tells whether it does.
CheckLine Listing(ListingNames* names, bool* read) {
  const std::string subject = "limits listing (qxctl list-user --json --raw)";
  const std::string lost = "the forms answer \"QX user info get error\"";
  ReadBuffer out(kListingPadding);
  const RunResult run = QxctlListUserRun(&out);
  if (!run.ok())
    return Fail(subject, run.Summary(), lost + ": run qxctl list-user --json --raw to see why");
  const std::string_view json = JoinOutputLines(run, &out);
  *read = DecodeListing(json, out.Capacity(), names);
  if (!*read)
    return Fail(subject, "what it prints is not a limits listing",
                lost + ": see what qxctl list-user --json --raw prints");
  const std::string found = Count(names->Records(), "record", "records");
  if (!names->HasDefaults())
    return Warn(subject, found + ", no \"default\" record",
                "the defaults read as no limit: save the server settings form to set them");
  return Ok(subject, found + " and the defaults");
}

/// The default isolation mode: zbrctl answers with a mode it knows.
CheckLine IsolationMode() {
  const std::string subject = "isolation mode (zbrctl --show-mode)";
  const RunResult run = ZbrctlShowMode();
  if (!run.ok())
    return Fail(subject, run.Summary(),
                "the forms show isolation as off and cannot switch it: run zbrctl --show-mode to "
                "see why");
  const std::string line = OutputLines(run).front();
  for (const std::string_view mode : {"ENABLED BY DEFAULT", "DISABLED BY DEFAULT"})
    if (EqualFold(line, mode)) return Ok(subject, line);
  return Warn(subject, "unknown mode \"" + line + "\"",
              "it reads as isolation off by default: see what zbrctl --show-mode prints");
}

/// The panel answers with its user list, whose names go to `*users`.
/// `*read` tells whether it did.
CheckLine PanelUsers(std::vector<std::string>* users, bool* read) {
  const std::string subject = "panel users (mgrctl -m ispmgr user)";
  const RunResult run = MgrctlUsers();
  *read = run.ok();
  if (!*read)
    return Fail(subject, run.Summary(),
                "presets cannot be applied and the usage list stays empty: is the panel "
                "installed and running? Run " +
                    host().Path(paths::kMgrctl) + " -m ispmgr user to see why");
  *users = ListedUserNames(OutputLines(run));
  return Ok(subject, Count(users->size(), "user", "users"));
}

/// Every panel user has a row in the limits listing.
CheckLine UsersWithoutRecords(const std::vector<std::string>& users, const ListingNames& names) {
  const std::string subject = "limits records of the panel users";
  std::vector<std::string> without;
  for (const std::string& user : users)
    if (!names.Has(user)) without.push_back(user);
  if (without.empty()) return Ok(subject, "every panel user has one");
  const std::string have = without.size() == 1 ? " has none: " : " have none: ";
  return Warn(subject,
              Count(without.size(), "panel user", "panel users") + have + FirstNames(without),
              "saving a user's form (or applying the user's preset) gives the user one");
}

/// The preset addon files are all there.
CheckLine PresetAddonFiles() {
  const std::string subject = "preset addon files";
  std::string err;
  if (!PresetAddonFilesExist(NamedSliders(), false, &err))
    return Fail(subject, err,
                "presets keep no limits and the preset form asks for -init: run qx-isp-plugin "
                "-init");
  return Ok(subject, std::to_string(1 + 2 * NamedSliders().size()) + " files in " +
                         host().Path(paths::kPresetAddonDir));
}

/// The host totals that scale the limit sliders.
CheckLine HostTotals() {
  const std::string subject = "host totals";
  SystemInfo sys;
  std::string err;
  if (!ReadSystemInfo(&sys, &err))
    return Fail(subject, err, "the limit sliders reach 0: /proc must be mounted and readable");
  return Ok(subject, Count(size_t(sys.cpu), "processor", "processors") + ", " +
                         std::to_string(sys.mem) + " MiB memory, " + std::to_string(sys.swap) +
                         " MiB swap");
}

/// The debug relay's state.
CheckLine DebugRelay(const DebugServerState& state) {
  const std::string subject = "debug relay";
  switch (state.kind) {
    case DebugServerState::Kind::kNone:
      return Ok(subject, "no debug server runs");
    case DebugServerState::Kind::kRunning:
      return Ok(subject, "a debug server runs: PID " + std::to_string(state.pid) + ", port " +
                             std::to_string(state.port) + "; panel requests go to it");
    case DebugServerState::Kind::kStale:
      return Warn(subject, "stale PID file " + state.path + ": " + state.detail,
                  "the next panel request removes it; or rm " + state.path);
    case DebugServerState::Kind::kIgnored:
      break;
  }
  return Warn(subject, "PID file " + state.path + " not used: " + state.detail,
              "it stays until removed: rm " + state.path);
}

}  // namespace

std::string FormatCheckLine(const CheckLine& line) {
  static constexpr std::string_view kWords[] = {"ok  ", "warn", "FAIL"};
  std::string text(kWords[static_cast<int>(line.verdict)]);
  text += "  " + line.subject + ": " + line.found;
  if (line.verdict != Verdict::kOk) text += " -> " + line.advice;
  return text;
}

int SelfCheck(DebugServerState (*inspect_relay)()) {
  SetRunTimeLimit(std::chrono::seconds(kCheckTimeLimitSeconds));
  Report report;
  report.Add(InstalledExecutable("plugin", paths::kPlugin, Verdict::kFail,
                                 "the panel cannot run the plugin"));
  report.Add(InstalledExecutable("debug relay executable", paths::kPluginRelay, Verdict::kWarn,
                                 "-debug cannot start"));
  report.Add(Description());
  report.Add(Log());

  // A query is asked only of a tool that PATH finds: the tool's lines say
  // what is wrong otherwise.
  bool qxctl_found = false, zbrctl_found = false;
  for (const Tool& tool : kTools) {
    bool there = false, found = false;
    const CheckLine fixed = FixedTool(tool, &there);
    report.Add(fixed);
    if (!tool.on_path) continue;
    const CheckLine on_path = PathTool(tool, &found);
    // The PATH line only when it tells more than the line above: when PATH
    // finds the tool, or would not find it even once it is put right (its
    // folder is not on PATH). Without the optional tool anywhere, its line
    // above says it all.
    if (found || fixed.verdict == Verdict::kOk ||
        ((there || !tool.optional) && !FolderOnPath(Folder(host().Path(tool.fixed)))))
      report.Add(on_path);
    if (tool.name == "qxctl") qxctl_found = found;
    if (tool.name == "zbrctl") zbrctl_found = found;
  }

  ListingNames names;
  bool listing_read = false, users_read = false;
  if (qxctl_found) report.Add(Listing(&names, &listing_read));
  if (zbrctl_found) report.Add(IsolationMode());
  std::vector<std::string> users;
  report.Add(PanelUsers(&users, &users_read));
  if (listing_read && users_read) report.Add(UsersWithoutRecords(users, names));
  report.Add(PresetAddonFiles());
  report.Add(HostTotals());
  report.Add(DebugRelay(inspect_relay()));
  return report.Finish();
}

}  // namespace qx
