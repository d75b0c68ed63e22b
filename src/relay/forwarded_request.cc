// Read with simdjson's DOM API rather than on demand: the whole body must
// be checked to be valid JSON, members that are not read included.
#include "relay/forwarded_request.h"

#include <simdjson.h>

#include "base/json.h"

namespace qx {

namespace {

/// Stores the string `v` in `*out`; false when `v` is not a string.
bool ReadString(simdjson::dom::element v, std::string* out) {
  std::string_view text;
  if (v.get_string().get(text) != simdjson::SUCCESS) return false;
  out->assign(text);
  return true;
}

}  // namespace

std::string EncodeForwardedRequest(const std::vector<std::string>& env, std::string_view message,
                                   std::string_view password) {
  std::string out = "{\"env\":[";
  for (size_t i = 0; i < env.size(); ++i) {
    if (i > 0) out.push_back(',');
    AppendJsonString(&out, env[i]);
  }
  out += "],\"message\":";
  AppendJsonString(&out, message);
  out += ",\"password\":";
  AppendJsonString(&out, password);
  out.push_back('}');
  return out;
}

static_assert(kJsonPadding == simdjson::SIMDJSON_PADDING);

DecodeStatus DecodeForwardedRequest(const std::string& body, ForwardedRequest* req) {
  *req = ForwardedRequest();
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  const bool padded = body.capacity() - body.size() >= kJsonPadding;
  if (parser.parse(body.data(), body.size(), !padded).get(root) != simdjson::SUCCESS)
    return DecodeStatus::kNotAnObject;
  if (root.is_null()) return DecodeStatus::kOk;
  simdjson::dom::object obj;
  if (root.get_object().get(obj) != simdjson::SUCCESS) return DecodeStatus::kNotAnObject;

  // The last of a repeated member counts, so pick the members first.
  simdjson::dom::element env, message, password;
  bool seen_env = false, seen_message = false, seen_password = false;
  for (const simdjson::dom::key_value_pair member : obj) {
    if (member.key == "env") env = member.value, seen_env = true;
    else if (member.key == "message") message = member.value, seen_message = true;
    else if (member.key == "password") password = member.value, seen_password = true;
  }
  req->has_password = seen_password && ReadString(password, &req->password);
  req->has_message = seen_message && ReadString(message, &req->message);
  simdjson::dom::array list;
  req->has_env = seen_env && env.get_array().get(list) == simdjson::SUCCESS;
  if (!req->has_env) return DecodeStatus::kOk;
  req->env.reserve(list.size());
  for (const simdjson::dom::element e : list) {
    if (!ReadString(e, &req->env.emplace_back())) {
      req->env.clear();
      return DecodeStatus::kEnvNotStrings;
    }
  }
  return DecodeStatus::kOk;
}

}  // namespace qx
