// The request environment: what the panel passed for one request.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/language.h"

namespace qx {

/// The access class of an ordinary panel user (AUTH_LEVEL 16).
inline constexpr int kUserClass = 2;

/// The request environment: variable name to value, one map per request.
struct EnvMap {
  std::map<std::string, std::string, std::less<>> vars;
  /// The language of the panel's document (the lang attribute of its root
  /// element), which the answer speaks.
  Lang lang = Lang::kRu;

  /// Builds the map from name=value strings, split at the first "=";
  /// a later equal name overwrites an earlier one, a string without "="
  /// is skipped.
  static EnvMap FromList(const std::vector<std::string>& list);

  /// The value stored under `name`, or the empty text.
  const std::string& Val(std::string_view name) const;
  /// True when nothing, or the empty text, is stored under `name`.
  bool Empty(std::string_view name) const;
  /// True when a value is stored under `name` and equals `literal` exactly.
  bool Is(std::string_view name, std::string_view literal) const;
  /// Stores `value` under `name`.
  void Set(const std::string& name, std::string value) { vars[name] = std::move(value); }

  /// The panel user acting in this request: AUTH_USER, or "root" when
  /// that is empty.
  std::string ActingUser() const;

  /// The caller's access class from AUTH_LEVEL; lower means more rights,
  /// 100 for anything unreadable. Administrators (AUTH_LEVEL 29, 30, 31)
  /// are below kUserClass.
  int AccessClass() const;
};

}  // namespace qx
