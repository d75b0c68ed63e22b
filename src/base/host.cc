#include "base/host.h"

#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "base/text.h"

namespace qx {

namespace {

Host g_host;

/// The most of the user database that is read: a line of about 100 bytes
/// per user, for far more users than a panel host has.
constexpr size_t kPasswdLimit = size_t{16} << 20;

/// Looks `user` up in a passwd(5) file: the sixth field is the home.
UserLookup LookupInFile(const std::string& file, const std::string& user, std::string* home,
                        std::string* err) {
  std::string text;
  if (!ReadFile(file, kPasswdLimit, &text, err)) return UserLookup::kUnreadable;
  bool found = false;
  ForEachLine(text, [&](std::string_view line) {
    // Seven fields; what follows a seventh colon is the seventh's.
    const std::vector<std::string_view> fields = Split(line, ':', 7);
    if (found || fields.size() < 7 || fields[0] != user) return;
    *home = std::string(fields[5]);
    found = true;
  });
  if (found) return UserLookup::kFound;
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
