#include "base/host.h"

#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "base/text.h"

namespace qx {

namespace {

Host g_host;

/// Looks `user` up in a passwd(5) file: the sixth field is the home.
UserLookup LookupInFile(const std::string& file, const std::string& user, std::string* home,
                        std::string* err) {
  std::string text;
  if (!ReadFile(file, &text, err)) return UserLookup::kUnreadable;
  for (const std::string_view line : Split(text, '\n')) {
    const std::vector<std::string_view> fields = Split(line, ':');
    if (fields.size() >= 7 && fields[0] == user) {
      *home = std::string(fields[5]);
      return UserLookup::kFound;
    }
  }
  *err = "user: unknown user " + user;
  return UserLookup::kUnknown;
}

}  // namespace

UserLookup Host::LookupHome(const std::string& user, std::string* home, std::string* err) const {
  return LookupInFile(Path(paths::kPasswd), user, home, err);
}

const Host& host() { return g_host; }

void SetHost(Host h) { g_host = std::move(h); }

}  // namespace qx
