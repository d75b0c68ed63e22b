#include <string>

#include <benchmark/benchmark.h>

#include "xmlpipe/panel_doc.h"
#include "xmlpipe/reencode.h"
#include "xmlpipe/xml_reader.h"

namespace qx {
namespace {

/// Re-encodes a panel-like document of state.range(0) bytes.
void BM_Reencode(benchmark::State& state) {
  const std::string doc = PanelDocument(state.range(0));
  const EnvMap env;
  for (auto _ : state) {
    std::string out = Reencode(doc, env);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * doc.size());
}
BENCHMARK(BM_Reencode)->Arg(10 << 10)->Arg(1 << 20)->Arg(20 << 20)->Unit(benchmark::kMicrosecond);

/// Only reads the same documents: the reader's share of the work.
void BM_XmlReader(benchmark::State& state) {
  const std::string doc = PanelDocument(state.range(0));
  for (auto _ : state) {
    XmlReader dec(doc);
    size_t tokens = 0;
    while (dec.Next() && dec.Current().kind != TokenKind::kNone) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(state.iterations() * doc.size());
}
BENCHMARK(BM_XmlReader)->Arg(10 << 10)->Arg(1 << 20)->Arg(20 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qx
