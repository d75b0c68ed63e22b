#include "limits/sliders.h"

#include "limits/limit_table.h"

namespace qx {

namespace {

/// The starting value of the slider of limit `i` for the record `info`:
/// the fallback when the record sets no limit (0, or 1 where the limit is
/// switched off), the default when it has none of its own (-1), else its
/// own value. A default is used from the limit's lowest_default on.
int64_t StartValue(size_t i, const SystemInfo& sys, const UserLimits& info) {
  const Limit& limit = kLimits[i];
  const int64_t own = info.own[i], d = info.defaults[i];
  if (own == 0 || (limit.can_be_off && own == 1)) {
    return d >= limit.lowest_default ? d : limit.fallback(sys);
  }
  if (own == -1) return d;
  return own;
}

}  // namespace

const std::array<LimitSlider, kLimitCount>& NamedSliders() {
  static const std::array<LimitSlider, kLimitCount> kBlocks = [] {
    std::array<LimitSlider, kLimitCount> b;
    for (size_t i = 0; i < b.size(); ++i) b[i].name = kLimits[i].name;
    return b;
  }();
  return kBlocks;
}

std::array<LimitSlider, kLimitCount> MakeSliders(const SystemInfo& sys, const UserLimits& info) {
  std::array<LimitSlider, kLimitCount> blocks = NamedSliders();
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Limit& limit = kLimits[i];
    blocks[i].min = 10;
    blocks[i].max = limit.max(sys);
    blocks[i].step = 10;
    blocks[i].value = StartValue(i, sys, info);
    blocks[i].can_be_off = limit.can_be_off;
  }
  return blocks;
}

}  // namespace qx
