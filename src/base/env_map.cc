/*
 * Builds the map of one request's variables and answers lookups in it, with the access class and
 * acting user derived through Val and Empty.
 */
#include "base/env_map.h"

#include "base/text.h"

namespace qx {

namespace {

// Val returns a reference, so an absent name needs an empty string that outlives the call.
const std::string kNone;

}  // namespace

EnvMap EnvMap::FromList(const std::vector<std::string>& list) {
  EnvMap env;
  for (const std::string& s : list) {
    const size_t eq = s.find('=');
    if (eq == std::string::npos) continue;
    env.vars[s.substr(0, eq)] = s.substr(eq + 1);
  }
  return env;
}

const std::string& EnvMap::Val(std::string_view name) const {
  const auto it = vars.find(name);
  return it == vars.end() ? kNone : it->second;
}

bool EnvMap::Empty(std::string_view name) const { return Val(name).empty(); }

bool EnvMap::Is(std::string_view name, std::string_view literal) const {
  // Looked up without Val, which would make an absent name equal to "".
  const auto it = vars.find(name);
  return it != vars.end() && it->second == literal;
}

int EnvMap::AccessClass() const {
  int64_t n;
  if (!ParseInt64(Val("AUTH_LEVEL"), &n)) return 100;
  switch (n) {
    case 9: return 3;
    case 16: return 2;
    case 29: return 1;
    case 30: return 0;
    case 31: return -1;
    // Any other number ranks below level 9's class 3, so an unknown level gains no rights.
    default: return 4;
  }
}

std::string EnvMap::ActingUser() const { return Empty("AUTH_USER") ? "root" : Val("AUTH_USER"); }

}  // namespace qx
