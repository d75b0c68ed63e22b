// The body that a forwarding instance sends the debug server: a JSON
// object with the members "env", "message" and "password".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qx {

/// One forwarded request as the server reads it.
struct ForwardedRequest {
  std::vector<std::string> env;  ///< name=value strings, in order
  std::string message;           ///< the panel's document
  std::string password;
  bool has_env = false;       ///< "env" was present and an array
  bool has_message = false;   ///< "message" was present and a string
  bool has_password = false;  ///< "password" was present and a string
};

/// The JSON object {"env":[...],"message":...,"password":...}, members in
/// this order, strings escaped as in the log.
std::string EncodeForwardedRequest(const std::vector<std::string>& env, std::string_view message,
                                   std::string_view password);

/// How reading a request body went.
enum class DecodeStatus {
  kOk,
  kNotAnObject,    ///< not valid JSON, or neither an object nor null
  kEnvNotStrings,  ///< "env" is an array with an element that is not a string
};

/// Bytes past a body's end that DecodeForwardedRequest reads in place
/// rather than from a copy of the body.
constexpr size_t kJsonPadding = 64;

/// Reads `body` into `*req`. Members may come in any order and with any
/// valid escaping; of a repeated member the last one counts. A member that
/// is missing or of the wrong type stays empty with its has_ flag false;
/// null counts as an object without members. A body with kJsonPadding
/// bytes of room past its end (its capacity) is read where it lies.
DecodeStatus DecodeForwardedRequest(const std::string& body, ForwardedRequest* req);

}  // namespace qx
