#include "base/options.h"

#include <unistd.h>

#include <string_view>

#include "base/file_io.h"
#include "base/log.h"
#include "base/text.h"

namespace qx {

namespace {

Options g_options;

struct OptionDef {
  std::string_view name;
  Phrase help;
  bool Options::*field;
};

// Sorted by name, as the usage text lists them.
constexpr OptionDef kOptions[] = {
    {"check", Phrase::kOptionCheck, &Options::check},
    {"debug", Phrase::kOptionDebug, &Options::debug},
    {"init", Phrase::kOptionInit, &Options::init_plugin},
    {"req", Phrase::kOptionReq, &Options::print_req},
    {"var", Phrase::kOptionVar, &Options::print_var},
    {"version", Phrase::kOptionVersion, &Options::version},
    {"xml", Phrase::kOptionXml, &Options::print_xml},
};

std::string Usage(const std::string& program, Lang lang) {
  std::string text = SayWith(Phrase::kUsage, lang, {program}) + "\n";
  for (const OptionDef& o : kOptions) {
    text += "  -";
    text += o.name;
    text += "\n    \t";
    text += Say(o.help, lang);
    text += "\n";
  }
  return text;
}

/// Go's strconv.ParseBool.
bool ParseBool(std::string_view s, bool* value) {
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"})
    if (s == t) return *value = true, true;
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"})
    if (s == f) return *value = false, true;
  return false;
}

}  // namespace

ParseOutcome ParseOptions(const std::string& program, const std::vector<std::string>& args,
                          Options* opts, std::string* message, Lang lang) {
  for (const std::string& arg : args) {
    if (arg.size() < 2 || arg[0] != '-') break;
    std::string_view name = std::string_view(arg).substr(1);
    if (name[0] == '-') {
      name.remove_prefix(1);
      if (name.empty()) break;  // "--" ends the options
    }
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      *message = SayWith(Phrase::kBadOptionSyntax, lang, {arg}) + "\n" + Usage(program, lang);
      return ParseOutcome::kBad;
    }
    std::string_view value;
    const size_t eq = name.find('=');
    const bool has_value = eq != std::string_view::npos;
    if (has_value) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const OptionDef* def = nullptr;
    for (const OptionDef& o : kOptions)
      if (o.name == name) def = &o;
    if (def == nullptr) {
      if (name == "help" || name == "h") {
        *message = Usage(program, lang);
        return ParseOutcome::kHelp;
      }
      *message = SayWith(Phrase::kUnknownOption, lang, {name}) + "\n" + Usage(program, lang);
      return ParseOutcome::kBad;
    }
    bool flag = true;
    if (has_value && !ParseBool(value, &flag)) {
      *message = SayWith(Phrase::kBadOptionValue, lang, {value, name}) + "\n" +
                 Usage(program, lang);
      return ParseOutcome::kBad;
    }
    opts->*(def->field) = flag;
  }
  return ParseOutcome::kOk;
}

bool StartedByHand(const Options& opts) {
  return opts.check || opts.debug || opts.init_plugin || opts.version;
}

void DebugPrint(std::string_view line) {
  if (!g_options.debug) return;
  std::string text(line);
  text.push_back('\n');
  WriteAll(STDOUT_FILENO, text);
}

void DebugPrintLines(const std::vector<std::string>& lines) {
  if (!g_options.debug) return;
  DebugPrint("[" + Join(lines, " ") + "]");
}

const Options& options() { return g_options; }

void SetOptions(const Options& opts) { g_options = opts; }

}  // namespace qx
