#include "base/host.h"

#include <string_view>
#include <vector>

#include "base/file_io.h"

namespace qx {

namespace {

Host g_host;

/// Looks `user` up in a passwd(5) file: the sixth field is the home.
bool LookupInFile(const std::string& file, const std::string& user, std::string* home,
                  std::string* err) {
  std::string text;
  if (!ReadFile(file, &text, err)) return false;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    std::vector<std::string_view> fields;
    for (;;) {
      const size_t colon = line.find(':');
      fields.push_back(line.substr(0, colon));
      if (colon == std::string_view::npos) break;
      line.remove_prefix(colon + 1);
    }
    if (fields.size() >= 7 && fields[0] == user) {
      *home = std::string(fields[5]);
      return true;
    }
  }
  *err = "user: unknown user " + user;
  return false;
}

}  // namespace

bool Host::LookupHome(const std::string& user, std::string* home, std::string* err) const {
  return LookupInFile(Path(paths::kPasswd), user, home, err);
}

const Host& host() { return g_host; }

void SetHost(Host h) { g_host = std::move(h); }

}  // namespace qx
