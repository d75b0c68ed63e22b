#include "forms/preset_addon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/host.h"
#include "base/log.h"
#include "base/options.h"
#include "base/text.h"
#include "forms/forms_phrases.h"
#include "tools/mgrctl.h"

namespace qx {

namespace {

/// The error of a status query of `path`, 0 when it is there.
int StatError(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? 0 : errno;
}

/// True when `path` does not exist. Any other outcome of the query counts
/// as there, except that creating cannot go on past a query that failed
/// otherwise: false with the reason in `*err` then.
bool QueryMissing(const std::string& path, bool create, bool* missing, std::string* err) {
  const int e = StatError(path);
  *missing = e == ENOENT;
  if (e == 0 || e == ENOENT || !create) return true;
  *err = SysError("stat " + path, e);
  return false;
}

/// Creates the folder `dir` with its missing parents, mode 0755.
bool MakeFolders(const std::string& dir, std::string* err) {
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string prefix = dir.substr(0, slash);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
      *err = SysError("mkdir " + prefix);
      return false;
    }
    if (slash == std::string::npos) break;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) {
    *err = SysError("stat " + dir);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) *err = dir + " is not a folder";
  return S_ISDIR(st.st_mode);
}

/// Creates the empty file `path`. O_EXCL: a file, or a link, that has
/// appeared since it was found missing is left alone, never truncated or
/// followed. A symbolic link that leads nowhere is not followed either, and
/// leaves the file missing: that is a failure.
bool MakeFile(const std::string& path, std::string* err) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST && StatError(path) == ENOENT) {
    *err = "create " + path + ": a symbolic link to a missing file is in its place";
    return false;
  }
  if (fd < 0 && errno != EEXIST) {
    *err = SysError("create " + path);
    return false;
  }
  if (fd >= 0 && close(fd) != 0) {
    *err = SysError("close " + path);
    return false;
  }
  return true;
}

}  // namespace

bool PresetAddonFilesExist(std::span<const LimitSlider> sliders, bool create, std::string* err) {
  const std::string dir = host().Path(paths::kPresetAddonDir);
  bool missing;
  if (!QueryMissing(dir, create, &missing, err)) return false;
  if (missing) {
    if (!create) *err = SayWith(FormsPhrase::kAddonMissing, options().console_lang, {dir});
    if (!create || !MakeFolders(dir, err)) return false;
  }

  std::vector<std::string> entries = {"qxfs"};
  for (const LimitSlider& slider : sliders) {
    entries.push_back(slider.name);
    entries.push_back(slider.name + "type");
  }
  // Creating goes on past a file that cannot be made: every failure is
  // said, and the rest of the files are there.
  std::vector<std::string> failures;
  for (const std::string& entry : entries) {
    const std::string path = dir + entry;
    std::string why;
    if (!QueryMissing(path, create, &missing, &why)) {
      failures.push_back(why);
      continue;
    }
    if (!missing) continue;
    if (!create) {
      *err = SayWith(FormsPhrase::kAddonMissing, options().console_lang, {path});
      return false;
    }
    if (!MakeFile(path, &why)) failures.push_back(why);
  }
  if (failures.empty()) return true;
  *err = Join(failures, "; ");
  return false;
}

bool InitPlugin() {
  bool ok = true;
  std::string err;
  if (!PresetAddonFilesExist(NamedSliders(), true, &err)) {
    LogError("preset addon files not created", {Str("error", err)});
    PlainLog(SayWith(FormsPhrase::kAddonFilesNotCreated, options().console_lang, {err}));
    ok = false;
  }
  // The panel is restarted all the same: the plugin description does not
  // depend on the files.
  const RunResult exit = MgrctlExit();
  if (!CheckRun(exit)) {
    PlainLog(SayWith(FormsPhrase::kPanelNotRestarted, options().console_lang, {exit.Summary()}));
    ok = false;
  }
  return ok;
}

}  // namespace qx
