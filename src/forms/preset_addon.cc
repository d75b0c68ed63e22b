#include "forms/preset_addon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/host.h"
#include "tools/mgrctl.h"

namespace qx {

namespace {

/// True when `path` does not exist; any other outcome of the query,
/// another error included, counts as there.
bool Missing(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

/// Creates the folder `dir` with its missing parents, mode 0755.
bool MakeFolders(const std::string& dir) {
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string prefix = dir.substr(0, slash);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// Creates the empty file `path`. O_EXCL: a file, or a link, that has
/// appeared since it was found missing is left alone, never truncated or
/// followed.
bool MakeFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST;
  close(fd);
  return true;
}

}  // namespace

bool SQLFilesExistOrCreate(std::span<const QxBlockSliderElement> sliders, bool create) {
  const std::string dir = host().Path(paths::kPresetAddonDir);
  if (Missing(dir) && (!create || !MakeFolders(dir))) return false;

  std::vector<std::string> entries = {"qxfs"};
  for (const QxBlockSliderElement& slider : sliders) {
    entries.push_back(slider.Name);
    entries.push_back(slider.Name + "type");
  }
  for (const std::string& entry : entries) {
    const std::string path = dir + entry;
    if (Missing(path) && (!create || !MakeFile(path))) return false;
  }
  return true;
}

void InitPlugin() {
  SQLFilesExistOrCreate(qxBlocksInit(), true);
  MgrctlExit();
}

}  // namespace qx
