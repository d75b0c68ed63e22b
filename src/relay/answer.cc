#include "relay/answer.h"

#include <unistd.h>

#include <string>

#include "base/file_io.h"
#include "base/log.h"
#include "base/options.h"
#include "relay/relay_phrases.h"

namespace qx {

void PrintAnswer(std::string_view answer) {
  std::string err;
  if (WriteFull(STDOUT_FILENO, answer, &err)) return;
  LogError("answer not written", {Str("error", err)});
  PlainLog(SayWith(RelayPhrase::kAnswerNotWritten, options().console_lang, {err}));
}

}  // namespace qx
