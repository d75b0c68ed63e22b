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

#include "app/app_phrases.h"
#include "app/dispatcher.h"
#include "app/plugin_description.h"
#include "base/file_io.h"
#include "base/host.h"
#include "base/options.h"
#include "base/read_buffer.h"
#include "base/runner.h"
#include "base/text.h"
#include "forms/forms_phrases.h"
#include "forms/preset_addon.h"
#include "forms/preset_edit.h"
#include "limits/listing.h"
#include "limits/sliders.h"
#include "limits/user_limits.h"
#include "relay/relay.h"
#include "tools/mgrctl.h"
#include "tools/qx_tools.h"
#include "xmlpipe/ascii_case.h"

namespace qx {

namespace {

/// The handler the description must name: the plugin's file name.
constexpr std::string_view kHandlerName = "qx-isp-plugin";
/// The mode the packages give the plugin and its relay.
constexpr mode_t kInstalledMode = 0750;
/// A log larger than this is not being rotated.
constexpr int64_t kLargeLog = int64_t{1} << 30;
/// The most of the description that is read: the packaged one is about
/// 3 KB.
constexpr size_t kDescriptionLimit = size_t{1} << 20;
/// How many names a list of users shows.
constexpr size_t kNamesShown = 5;
/// `phrase` on the terminal, with `args` in its placeholders.
std::string Text(AppPhrase phrase, std::initializer_list<std::string_view> args = {}) {
  return SayWith(phrase, options().console_lang, args);
}

/// `phrase` of `count` things on the terminal, with `args` in its
/// placeholders.
std::string TextOf(AppPhrase phrase, uint64_t count, std::initializer_list<std::string_view> args) {
  return SayCount(phrase, options().console_lang, count, args);
}

/// What the forms answer without a limits listing.
std::string FormsAnswer() {
  return Text(AppPhrase::kCheckFormsAnswer,
              {Say(FormsPhrase::kUserInfoError, options().console_lang)});
}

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
    WriteAll(STDOUT_FILENO, TextOf(AppPhrase::kCheckCount, total,
                                   {std::to_string(total), std::to_string(counts_[0]),
                                    std::to_string(counts_[1]), std::to_string(counts_[2])}) +
                                "\n");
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

/// What is said of `path`, whose mode is `mode`, where a regular file was
/// wanted: "PATH is a FIFO, not a regular file".
std::string NotRegular(const std::string& path, mode_t mode) {
  AppPhrase phrase = AppPhrase::kCheckIsOddFile;
  switch (mode & S_IFMT) {
    case S_IFDIR: phrase = AppPhrase::kCheckIsDirectory; break;
    case S_IFIFO: phrase = AppPhrase::kCheckIsFifo; break;
    case S_IFSOCK: phrase = AppPhrase::kCheckIsSocket; break;
    case S_IFCHR: phrase = AppPhrase::kCheckIsCharDevice; break;
    case S_IFBLK: phrase = AppPhrase::kCheckIsBlockDevice; break;
    case S_IFLNK: phrase = AppPhrase::kCheckIsLink; break;
  }
  return Text(phrase, {path});
}

/// NotRegular of `path` when something other than a regular file is
/// there; "" otherwise (a regular file, or nothing), which the read of it
/// then tells.
std::string NotRegularThere(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  return NotRegular(path, st.st_mode);
}

/// `path` with every link followed, as the kernel resolves it; "" when it
/// leads nowhere.
std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  const std::string resolved = real != nullptr ? real : "";
  std::free(real);
  return resolved;
}

/// The folder part of `path`.
std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/')); }

/// "a, b, c and 2 more": the first few of `names`.
std::string FirstNames(const std::vector<std::string>& names) {
  std::vector<std::string> shown(names.begin(),
                                 names.begin() + std::min(names.size(), kNamesShown));
  std::string text = Join(shown, ", ");
  if (names.size() > shown.size())
    text = Text(AppPhrase::kCheckAndMore, {text, std::to_string(names.size() - shown.size())});
  return text;
}

/// The installed executable at `fixed`: a regular file of the host's owner
/// with the packages' mode. `missing` is the verdict when it is not there,
/// and `lost` what does not work then.
CheckLine InstalledExecutable(std::string subject, std::string_view fixed, Verdict missing,
                              const std::string& lost) {
  const std::string path = host().Path(fixed);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    const int e = errno;
    return {e == ENOENT ? missing : Verdict::kFail, std::move(subject), SysError(path, e),
            lost + ": " + Text(AppPhrase::kCheckReinstall)};
  }
  if (!S_ISREG(st.st_mode))
    return Fail(subject, NotRegular(path, st.st_mode), Text(AppPhrase::kCheckReinstall));
  const mode_t mode = st.st_mode & 07777;
  const std::string found =
      Text(AppPhrase::kCheckOwnerMode,
           {path, st.st_uid == 0 ? "root" : "uid " + std::to_string(st.st_uid), Octal(mode)});
  const std::string chmod = "chmod " + Octal(kInstalledMode) + " " + path;
  if (st.st_uid != host().owner) {
    const std::string owner = host().owner == 0 ? "root:root" : std::to_string(host().owner);
    return Fail(subject, found, Text(AppPhrase::kCheckOwnedByRoot, {owner, path}));
  }
  if ((mode & 022) != 0)
    return Fail(subject, Text(AppPhrase::kCheckWritableByOthers, {found}), chmod);
  if ((mode & S_IXUSR) == 0)
    return Fail(subject, Text(AppPhrase::kCheckNotExecutable, {found}), chmod);
  if (mode != kInstalledMode)
    return Warn(subject, found, Text(AppPhrase::kCheckAsPackaged, {chmod}));
  return Ok(std::move(subject), found);
}

/// The plugin description: there, well-formed, naming our handler and,
/// under it, every function and event that the dispatcher serves. What it
/// declares goes to `*description`; `*read` tells whether it was read.
CheckLine Description(PluginDescription* description, bool* read) {
  const std::string subject = Text(AppPhrase::kCheckDescription);
  const std::string path = host().Path(paths::kDescription);
  const std::string advice =
      Text(AppPhrase::kCheckDescriptionAdvice, {Text(AppPhrase::kCheckReinstall)});
  std::string text, err;
  *read = false;
  if (const std::string odd = NotRegularThere(path); !odd.empty())
    return Fail(subject, odd, advice);
  if (!ReadFile(path, kDescriptionLimit, &text, &err)) return Fail(subject, err, advice);
  if (!ReadPluginDescription(text, kHandlerName, description))
    return Fail(subject, Text(AppPhrase::kCheckNotWellFormed, {path}), advice);
  if (!description->has_handler)
    return Fail(subject, Text(AppPhrase::kCheckNoHandler, {path, kHandlerName}), advice);
  *read = true;
  std::set<std::string_view> named(description->funcs.begin(), description->funcs.end());
  named.insert(description->events.begin(), description->events.end());
  std::vector<std::string> unnamed, extra;
  std::set<std::string_view> served;
  for (const Route& r : Routes()) {
    served.insert(r.name);
    if (!named.contains(r.name)) unnamed.emplace_back(r.name);
  }
  for (const std::string_view n : named)
    if (!served.contains(n)) extra.emplace_back(n);
  if (!unnamed.empty())
    return Fail(subject,
                TextOf(AppPhrase::kCheckUnnamed, unnamed.size(), {path, Join(unnamed, ", ")}),
                advice);
  if (!extra.empty())
    return Warn(subject, TextOf(AppPhrase::kCheckExtra, extra.size(), {path, Join(extra, ", ")}),
                advice);
  return Ok(subject, TextOf(AppPhrase::kCheckDescriptionOk, served.size(),
                            {path, kHandlerName, std::to_string(served.size())}));
}

/// Adds "level/name" to `*entries` for `node` and every entry under it,
/// and to `*odd` "name (level L)" for each that is neither one of `funcs`
/// nor a group.
void CollectEntries(const std::string& level, const MenuNode& node,
                    const std::set<std::string>& funcs, std::set<std::string>* entries,
                    std::vector<std::string>* odd) {
  entries->insert(level + "/" + node.name);
  if (node.nodes.empty() && !funcs.contains(node.name))
    odd->push_back(Text(AppPhrase::kCheckMenuEntryOfLevel, {node.name, level}));
  for (const MenuNode& n : node.nodes) CollectEntries(level, n, funcs, entries, odd);
}

/// The menus: each page of the plugin (a function of the handler that the
/// plugin serves) in the classic menu (ISPmanager 5) and the modern one
/// (ispmanager 6) of the same levels, and no entry that the panel cannot
/// show.
CheckLine Menus(const PluginDescription& description) {
  const std::string subject = Text(AppPhrase::kCheckMenus);
  const std::string reinstall =
      Text(AppPhrase::kCheckDescriptionAdvice, {Text(AppPhrase::kCheckReinstall)});
  const std::string menu_names[2] = {Text(AppPhrase::kCheckClassicMenu),
                                     Text(AppPhrase::kCheckModernMenu)};
  std::set<std::string> served, levels;
  for (const Route& r : Routes()) served.insert(std::string(r.name));
  // A page that the description fails to declare is told by its own line.
  std::set<std::string> funcs = served;
  funcs.insert(description.funcs.begin(), description.funcs.end());
  std::set<std::string> entries[2];  // classic, modern
  std::vector<std::string> odd[2];
  for (const Menu& menu : description.menus)
    for (const MenuNode& node : menu.nodes)
      CollectEntries(menu.level, node, funcs, &entries[menu.modern], &odd[menu.modern]);
  std::vector<std::string> unlisted, lacking[2];
  size_t pages = 0;
  for (const std::string& func : description.funcs) {
    if (!served.contains(func)) continue;  // the description's line tells of it
    ++pages;
    // The levels of each menu that list the page; each lacks it where the
    // other has it.
    std::set<std::string> at[2];
    for (int modern = 0; modern < 2; ++modern)
      for (const std::string& entry : entries[modern])
        if (entry.ends_with("/" + func))
          at[modern].insert(entry.substr(0, entry.size() - func.size() - 1));
    if (at[0].empty() && at[1].empty()) unlisted.push_back(func);
    for (int modern = 0; modern < 2; ++modern) {
      for (const std::string& level : at[modern]) {
        levels.insert(level);
        if (!at[1 - modern].contains(level))
          lacking[1 - modern].push_back(Text(AppPhrase::kCheckMenuEntryOfLevel, {func, level}));
      }
    }
  }
  std::vector<std::string> faults;
  if (!unlisted.empty())
    faults.push_back(Text(AppPhrase::kCheckMenuUnlisted, {Join(unlisted, ", ")}));
  for (int modern = 0; modern < 2; ++modern)
    if (!lacking[modern].empty())
      faults.push_back(
          Text(AppPhrase::kCheckMenuLacks, {menu_names[modern], Join(lacking[modern], ", ")}));
  if (!faults.empty())
    return Fail(subject, Join(faults, "; "), Text(AppPhrase::kCheckMenusAdvice, {reinstall}));
  for (int modern = 0; modern < 2; ++modern)
    if (!odd[modern].empty())
      faults.push_back(
          Text(AppPhrase::kCheckMenuOddNode, {menu_names[modern], Join(odd[modern], ", ")}));
  if (!faults.empty())
    return Warn(subject, Join(faults, "; "), Text(AppPhrase::kCheckMenuOddNodeAdvice, {reinstall}));
  return Ok(subject,
            TextOf(AppPhrase::kCheckMenusOk, pages,
                   {std::to_string(pages),
                    Join(std::vector<std::string>(levels.begin(), levels.end()), ", ")}));
}

/// Adds the icons of `node` and the entries under it to `*icons`.
void CollectIcons(const MenuNode& node, std::set<std::string>* icons) {
  if (!node.icon.empty()) icons->insert(node.icon);
  for (const MenuNode& n : node.nodes) CollectIcons(n, icons);
}

/// The icons of the modern menu are installed where the panel serves them.
CheckLine MenuIcons(const PluginDescription& description) {
  const std::string subject = Text(AppPhrase::kCheckMenuIcons);
  std::set<std::string> icons;
  for (const Menu& menu : description.menus)
    for (const MenuNode& node : menu.nodes) CollectIcons(node, &icons);
  std::vector<std::string> faults;
  const std::string skins = RealPath(host().Path(paths::kSkinsDir));
  for (const std::string& icon : icons) {
    const std::string fixed = IconFile(icon);
    if (fixed.empty()) {
      faults.push_back(Text(AppPhrase::kCheckIconNotServed, {icon}));
      continue;
    }
    const std::string file = host().Path(fixed);
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) {
      faults.push_back(errno == ENOENT ? Text(AppPhrase::kCheckIconMissing, {file})
                                       : SysError(file));
    } else if (!RealPath(file).starts_with(skins + "/")) {
      // The panel serves what the skins folder holds: not what a link
      // there leads to elsewhere.
      faults.push_back(Text(AppPhrase::kCheckIconLeaves, {file, host().Path(paths::kSkinsDir)}));
    } else if (!S_ISREG(st.st_mode)) {
      faults.push_back(NotRegular(file, st.st_mode));
    }
  }
  if (!faults.empty())
    return Warn(
        subject, Join(faults, "; "),
        TextOf(AppPhrase::kCheckIconsAdvice, faults.size(), {Text(AppPhrase::kCheckReinstall)}));
  return Ok(subject, TextOf(AppPhrase::kCheckIconsOk, icons.size(),
                            {std::to_string(icons.size()), host().Path(paths::kSkinsDir)}));
}

/// The log: it can be appended to (opened without creating it), and its
/// size.
CheckLine Log() {
  const std::string subject = Text(AppPhrase::kCheckLog);
  const std::string path = host().Path(paths::kLog);
  const std::string advice = Text(AppPhrase::kCheckLogAdvice);
  // Opened without waiting on a FIFO that nobody reads, and kept only
  // when it is a regular file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0 && errno == ENOENT) {
    const std::string dir = Folder(path);
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
      return Fail(subject, SysError(Text(AppPhrase::kCheckLogMissing, {path, dir})), advice);
    return Ok(subject, Text(AppPhrase::kCheckLogNotYet, {path}));
  }
  // What is not a regular file holds the plugin up (a FIFO nobody reads)
  // or keeps no entries.
  const auto not_regular = [&](mode_t mode) {
    return Fail(subject, NotRegular(path, mode), Text(AppPhrase::kCheckLogNotRegularAdvice));
  };
  struct stat st;
  if (fd < 0 && errno == ENXIO && ::stat(path.c_str(), &st) == 0) return not_regular(st.st_mode);
  if (fd < 0) return Fail(subject, SysError(path), advice);
  const bool sized = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (!sized) return Fail(subject, SysError("stat " + path), advice);
  if (!S_ISREG(st.st_mode)) return not_regular(st.st_mode);
  const std::string found =
      TextOf(AppPhrase::kCheckLogAppendable, static_cast<uint64_t>(st.st_size),
             {path, std::to_string(st.st_size)});
  if (st.st_size > kLargeLog) return Warn(subject, found, Text(AppPhrase::kCheckLogNotRotated));
  return Ok(subject, found);
}

struct QueryFindings;

/// A tool the plugin runs: at its fixed path, and by its bare name for
/// the queries that find it on PATH.
struct Tool {
  std::string_view name;
  std::string_view fixed;
  bool optional;   ///< a host may go without it
  AppPhrase lost;  ///< what does not work without it
  AppPhrase install;  ///< how to put it in place, given its folder
  /// What the forms do when its query's bare name finds nothing, given
  /// the forms' own notice (only for a tool with a query).
  AppPhrase unfound;
  /// The check that asks the tool by its bare name, as the plugin's
  /// queries do, once PATH finds it; null for a tool only run at its fixed
  /// path.
  CheckLine (*query)(QueryFindings* findings);
};

/// The tool at its fixed path: an executable file. `*there` tells whether
/// anything is at the path.
CheckLine FixedTool(const Tool& tool, bool* there) {
  const std::string subject = Text(AppPhrase::kCheckTool, {tool.name});
  const std::string path = host().Path(tool.fixed);
  struct stat st;
  *there = ::stat(path.c_str(), &st) == 0;
  if (!*there) {
    const int e = errno;
    const std::string install = Text(tool.install, {Folder(path)});
    return {e == ENOENT && tool.optional ? Verdict::kWarn : Verdict::kFail, subject,
            SysError(path, e), Text(tool.lost) + ": " + install};
  }
  if (!S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0 || ::access(path.c_str(), X_OK) != 0)
    return Fail(subject, Text(AppPhrase::kCheckNotExecutableFile, {path}),
                Text(tool.lost) + ": chmod 0755 " + path);
  return Ok(subject, Text(AppPhrase::kCheckExecutable, {path}));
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
  const std::string subject = Text(AppPhrase::kCheckToolOnPath, {tool.name});
  const std::string fixed = host().Path(tool.fixed);
  const std::string file = FindOnPath(tool.name);
  *found = !file.empty();
  const char* path_env = std::getenv("PATH");
  if (file.empty()) {
    const std::string lost =
        Text(tool.unfound, {Say(FormsPhrase::kUserInfoError, options().console_lang)});
    return Fail(
        subject,
        Text(AppPhrase::kCheckPathFindsNone, {path_env != nullptr ? path_env : "", tool.name}),
        lost + ": " + Text(AppPhrase::kCheckPutOnPath, {Folder(fixed)}));
  }
  struct stat a, b;
  if (::stat(fixed.c_str(), &a) == 0 && ::stat(file.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
      a.st_ino == b.st_ino)
    return Ok(subject, Text(AppPhrase::kCheckPathFindsSame, {file}));
  return Warn(subject, Text(AppPhrase::kCheckPathFindsOther, {file, fixed}),
              Text(AppPhrase::kCheckPathAdvice, {file, Folder(fixed)}));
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

/// What the queries of the tools found, for the checks that follow them.
struct QueryFindings {
  /// The limits listing's names, when it was read.
  ListingNames names;
  bool listing_read = false;
};

/// The limits listing: qxctl answers, and what it prints reads as the
/// listing, whose names go to `findings`, which tells whether it does.
CheckLine Listing(QueryFindings* findings) {
  ListingNames& names = findings->names;
  const std::string subject = Text(AppPhrase::kCheckListing);
  const std::string lost = FormsAnswer();
  ReadBuffer out(kListingPadding);
  const RunResult run = QxctlListUserRun(&out);
  if (!run.ok())
    return Fail(subject, run.Summary(), lost + ": " + Text(AppPhrase::kCheckListingRunAdvice));
  const std::string_view json = JoinOutputLines(run, &out);
  findings->listing_read = DecodeListing(json, out.Capacity(), &names);
  if (!findings->listing_read)
    return Fail(subject, Text(AppPhrase::kCheckNotAListing),
                lost + ": " + Text(AppPhrase::kCheckListingSeeAdvice));
  const std::string found =
      TextOf(AppPhrase::kCheckRecords, names.Records(), {std::to_string(names.Records())});
  if (!names.HasDefaults())
    return Warn(subject, Text(AppPhrase::kCheckNoDefaults, {found}),
                Text(AppPhrase::kCheckNoDefaultsAdvice));
  return Ok(subject, Text(AppPhrase::kCheckWithDefaults, {found}));
}

/// The default isolation mode: zbrctl answers with a mode it knows.
CheckLine IsolationMode(QueryFindings*) {
  const std::string subject = Text(AppPhrase::kCheckIsolationMode);
  const RunResult run = ZbrctlShowMode();
  if (!run.ok()) return Fail(subject, run.Summary(), Text(AppPhrase::kCheckIsolationModeAdvice));
  const std::string line = OutputLines(run).front();
  for (const std::string_view mode : {"ENABLED BY DEFAULT", "DISABLED BY DEFAULT"})
    if (EqualFold(line, mode)) return Ok(subject, line);
  return Warn(subject, Text(AppPhrase::kCheckUnknownMode, {line}),
              Text(AppPhrase::kCheckUnknownModeAdvice));
}

constexpr Tool kTools[] = {
    {"qxctl", paths::kQxctl, false, AppPhrase::kCheckQxctlLost, AppPhrase::kCheckInstallQx,
     AppPhrase::kCheckFormsAnswer, Listing},
    {"qxps", paths::kQxps, false, AppPhrase::kCheckQxpsLost, AppPhrase::kCheckInstallQx,
     AppPhrase::kCheckFormsAnswer, nullptr},
    {"qx-stats", paths::kQxStats, false, AppPhrase::kCheckQxStatsLost, AppPhrase::kCheckInstallQx,
     AppPhrase::kCheckFormsAnswer, nullptr},
    {"zbrctl", paths::kZbrctl, true, AppPhrase::kCheckZbrctlLost, AppPhrase::kCheckInstallZembra,
     AppPhrase::kCheckIsolationReadsOff, IsolationMode},
};

/// The panel answers with its user list, whose names go to `*users`.
/// `*read` tells whether it did.
CheckLine PanelUsers(std::vector<std::string>* users, bool* read) {
  const std::string subject = Text(AppPhrase::kCheckPanelUsers);
  const RunResult run = MgrctlUsers();
  *read = run.ok();
  if (!*read)
    return Fail(subject, run.Summary(),
                Text(AppPhrase::kCheckPanelUsersAdvice, {host().Path(paths::kMgrctl)}));
  *users = ListedUserNames(OutputLines(run));
  return Ok(subject,
            TextOf(AppPhrase::kCheckUsers, users->size(), {std::to_string(users->size())}));
}

/// Every panel user has a row in the limits listing.
CheckLine UsersWithoutRecords(const std::vector<std::string>& users, const ListingNames& names) {
  const std::string subject = Text(AppPhrase::kCheckUserRecords);
  std::vector<std::string> without;
  for (const std::string& user : users)
    if (!names.Has(user)) without.push_back(user);
  if (without.empty()) return Ok(subject, Text(AppPhrase::kCheckNoneMissing));
  return Warn(subject,
              TextOf(AppPhrase::kCheckUsersWithout, without.size(),
                     {std::to_string(without.size()), FirstNames(without)}),
              Text(AppPhrase::kCheckUsersWithoutAdvice));
}

/// The preset addon files are all there.
CheckLine PresetAddonFiles() {
  const std::string subject = Text(AppPhrase::kCheckAddonFiles);
  std::string err;
  if (!PresetAddonFilesExist(NamedSliders(), false, &err))
    return Fail(subject, err, Text(AppPhrase::kCheckAddonFilesAdvice));
  const size_t files = 1 + 2 * NamedSliders().size();
  return Ok(subject, TextOf(AppPhrase::kCheckAddonFilesOk, files,
                            {std::to_string(files), host().Path(paths::kPresetAddonDir)}));
}

/// The host totals that scale the limit sliders.
CheckLine HostTotals() {
  const std::string subject = Text(AppPhrase::kCheckHostTotals);
  SystemInfo sys;
  std::string err;
  for (const std::string_view fixed : {paths::kMeminfo, paths::kCpuinfo}) {
    if (const std::string odd = NotRegularThere(host().Path(fixed)); !odd.empty())
      return Fail(subject, odd, Text(AppPhrase::kCheckHostTotalsAdvice));
  }
  if (!ReadSystemInfo(options().console_lang, &sys, &err))
    return Fail(subject, err, Text(AppPhrase::kCheckHostTotalsAdvice));
  return Ok(subject, TextOf(AppPhrase::kCheckHostTotalsOk, static_cast<uint64_t>(sys.cpu),
                            {std::to_string(sys.cpu), std::to_string(sys.mem),
                             std::to_string(sys.swap)}));
}

/// The debug relay's state.
CheckLine DebugRelay(const DebugServerState& state) {
  const std::string subject = Text(AppPhrase::kCheckDebugRelay);
  switch (state.kind) {
    case DebugServerState::Kind::kNone:
      return Ok(subject, Text(AppPhrase::kCheckNoServer));
    case DebugServerState::Kind::kRunning:
      return Ok(subject, Text(AppPhrase::kCheckServerRuns,
                              {std::to_string(state.pid), std::to_string(state.port)}));
    case DebugServerState::Kind::kStale:
      return Warn(subject, Text(AppPhrase::kCheckStalePidFile, {state.path, state.detail}),
                  Text(AppPhrase::kCheckStalePidFileAdvice, {state.path}));
    case DebugServerState::Kind::kIgnored:
      break;
  }
  return Warn(subject, Text(AppPhrase::kCheckPidFileIgnored, {state.path, state.detail}),
              Text(AppPhrase::kCheckPidFileIgnoredAdvice, {state.path}));
}

}  // namespace

std::string FormatCheckLine(const CheckLine& line) {
  static constexpr std::string_view kWords[] = {"ok  ", "warn", "FAIL"};
  std::string text(kWords[static_cast<int>(line.verdict)]);
  text += "  " + line.subject + ": " + line.found;
  if (line.verdict != Verdict::kOk) text += " -> " + line.advice;
  return text;
}

int SelfCheck() {
  SetRunTimeLimit(std::chrono::seconds(kCheckTimeLimitSeconds));
  Report report;
  report.Add(InstalledExecutable(Text(AppPhrase::kCheckPlugin), paths::kPlugin, Verdict::kFail,
                                 Text(AppPhrase::kCheckPluginLost)));
  report.Add(InstalledExecutable(Text(AppPhrase::kCheckRelayExecutable), paths::kPluginRelay,
                                 Verdict::kWarn, Text(AppPhrase::kCheckRelayExecutableLost)));
  PluginDescription description;
  bool description_read = false;
  report.Add(Description(&description, &description_read));
  if (description_read) {
    report.Add(Menus(description));
    report.Add(MenuIcons(description));
  }
  report.Add(Log());

  // A query is asked only of a tool that PATH finds, once every tool's
  // lines are out: the tool's lines say what is wrong otherwise.
  std::vector<CheckLine (*)(QueryFindings*)> queries;
  for (const Tool& tool : kTools) {
    bool there = false, found = false;
    const CheckLine fixed = FixedTool(tool, &there);
    report.Add(fixed);
    if (tool.query == nullptr) continue;
    const CheckLine on_path = PathTool(tool, &found);
    // The PATH line only when it tells more than the line above: when PATH
    // finds the tool, or would not find it even once it is put right (its
    // folder is not on PATH). Without the optional tool anywhere, its line
    // above says it all.
    if (found || fixed.verdict == Verdict::kOk ||
        ((there || !tool.optional) && !FolderOnPath(Folder(host().Path(tool.fixed)))))
      report.Add(on_path);
    if (found) queries.push_back(tool.query);
  }

  QueryFindings findings;
  for (const auto query : queries) report.Add(query(&findings));
  bool users_read = false;
  std::vector<std::string> users;
  report.Add(PanelUsers(&users, &users_read));
  if (findings.listing_read && users_read)
    report.Add(UsersWithoutRecords(users, findings.names));
  report.Add(PresetAddonFiles());
  report.Add(HostTotals());
  report.Add(DebugRelay(InspectDebugServer()));
  return report.Finish();
}

}  // namespace qx
