// The debug relay's forwarding client, on cpp-httplib: sends a request to
// the debug server and prints its answer. Only the relay executables link
// it; the executables the panel starts forward through their relay
// sibling (launch.cc).
#include <ctime>
#include <string>
#include <vector>

#include <httplib.h>

#include "base/host.h"
#include "relay/answer.h"
#include "relay/forwarded_request.h"
#include "relay/http_loopback.h"
#include "relay/own_file.h"
#include "relay/relay.h"

namespace qx {

namespace {

/// Stands for "no time limit" in the forwarder's exchange: httplib needs a
/// number of seconds, and a week is more than any request takes.
constexpr time_t kNoLimit = 7 * 24 * 3600;

}  // namespace

bool ForwardToDebugServer(const std::string& doc, const std::vector<std::string>& env,
                          std::string* err) {
  std::string password, why;
  if (!ReadOwnFile(host().Path(paths::kPwdFile), &password, &why)) {
    *err = "ошибка при чтении файла пароля: " + why;
    return false;
  }

  httplib::Client client(kLoopback, host().debug_port);
  // A host mapped to an address is connected to with numeric conversion only.
  client.set_hostname_addr_map({{kLoopback, kLoopback}});
  client.set_socket_options(SetCloseOnExec);
  client.set_tcp_nodelay(true);
  client.set_read_timeout(kNoLimit);
  client.set_write_timeout(kNoLimit);
  httplib::Request req;
  req.method = "POST";
  req.path = "/";
  req.set_header("Content-Type", "application/json");
  req.body = EncodeForwardedRequest(env, doc, password);
  // Headers in: the exchange worked; the body is read only for a 200.
  bool answered = false;
  req.response_handler = [&answered](const httplib::Response& r) {
    answered = true;
    return r.status == 200;
  };
  httplib::Response res;
  httplib::Error error = httplib::Error::Success;
  const bool ok = client.send(req, res, error);
  const auto failure = [&error] {
    return "Post \"http://" + std::string(kLoopback) + ":" + std::to_string(host().debug_port) +
           "/\": " + httplib::to_string(error);
  };
  if (!ok && !answered) {
    *err = "ошибка отправки данных на сервер: " + failure();
    return false;
  }
  if (res.status != 200) {
    *err = "сервер вернул статус ошибки: " + std::to_string(res.status);
    return false;
  }
  if (!ok) {
    *err = "ошибка чтения ответа от сервера: " + failure();
    return false;
  }
  res.body += '\n';
  PrintAnswer(res.body);
  return true;
}

}  // namespace qx
