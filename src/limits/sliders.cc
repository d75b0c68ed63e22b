#include "limits/sliders.h"

#include <algorithm>

namespace qx {

namespace {

/// Where the memory and swap sliders start when neither the record nor the
/// defaults give a usable value, at most.
constexpr int64_t kSizeCap = 2148;

/// `v` rounded down to a multiple of 10.
int64_t Tens(int64_t v) { return v / 10 * 10; }

/// The starting value for the record's own value `v`: `fallback` when the
/// record sets no limit (`unset`), the default `d` when v is -1, else v.
int64_t StartValue(int64_t v, int64_t d, bool unset, int64_t fallback) {
  if (unset) return fallback;
  if (v == -1) return d;
  return v;
}

}  // namespace

const std::array<QxBlockSliderElement, 4>& qxBlocksInit() {
  static const std::array<QxBlockSliderElement, 4> blocks = [] {
    std::array<QxBlockSliderElement, 4> b;
    b[0].Name = "qxcpu";
    b[1].Name = "qxmem";
    b[2].Name = "qxswap";
    b[3].Name = "qxproc";
    return b;
  }();
  return blocks;
}

std::array<QxBlockSliderElement, 4> qxBlockInit(const SystemInfo& sys, const UserQXInfo& info) {
  // Where a slider starts when the record sets no limit: the default when
  // it is usable, else a fixed or host-derived value.
  const int64_t cpu = info.qxCpuDefault >= 10 ? info.qxCpuDefault : 100;
  const int64_t mem =
      info.qxMemDefault >= 10 ? info.qxMemDefault : std::min(Tens(sys.Mem), kSizeCap);
  const int64_t swap =
      info.qxSwapDefault >= 10 ? info.qxSwapDefault : std::min(Tens(sys.Swap), kSizeCap);
  const int64_t proc = info.qxProcDefault > 0 ? info.qxProcDefault : 16;
  // Swap switched off (1) starts like no swap limit (0).
  const bool swap_unset = info.qxSwap == 0 || info.qxSwap == 1;

  std::array<QxBlockSliderElement, 4> blocks = qxBlocksInit();
  const int64_t max[4] = {sys.Cpu * 100, Tens(sys.Mem), Tens(sys.Swap), 6400};
  const int64_t value[4] = {
      StartValue(info.qxCpu, info.qxCpuDefault, info.qxCpu == 0, cpu),
      StartValue(info.qxMem, info.qxMemDefault, info.qxMem == 0, mem),
      StartValue(info.qxSwap, info.qxSwapDefault, swap_unset, swap),
      StartValue(info.qxProc, info.qxProcDefault, info.qxProc == 0, proc),
  };
  for (size_t i = 0; i < blocks.size(); ++i) {
    blocks[i].Min = 10;
    blocks[i].Max = max[i];
    blocks[i].Step = 10;
    blocks[i].Value = value[i];
  }
  blocks[2].Optional = true;
  return blocks;
}

}  // namespace qx
