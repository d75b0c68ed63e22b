// The debug server's password: made from the kernel's secure random source
// at start-up, checked on every forwarded request.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qx {

/// Stores in `*out` a password of `n` characters of the URL-safe base64
/// alphabet, made from `n` random bytes; on failure returns false with
/// the reason in `*err`.
bool GeneratePassword(size_t n, std::string* out, std::string* err);

/// `bytes` in base64 with the URL-safe alphabet of RFC 4648, section 5,
/// without padding.
std::string Base64Url(std::string_view bytes);

/// True when `given` equals the server's password `pwd`, which must not be
/// empty. Equal lengths are compared in time that does not depend on
/// where the bytes differ.
bool PasswordMatches(std::string_view pwd, std::string_view given);

}  // namespace qx
