#include "base/host.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace qx {

namespace {

Host g_host;

/// Looks `user` up in a passwd(5) file: the sixth field is the home.
bool LookupInFile(const std::string& file, const std::string& user, std::string* home,
                  std::string* err) {
  std::ifstream in(file);
  if (!in) {
    *err = "open " + file + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string_view> fields;
    std::string_view rest = line;
    for (;;) {
      const size_t colon = rest.find(':');
      fields.push_back(rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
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
