#include "limits/limit_table.h"

#include <algorithm>

namespace qx {

namespace {

/// Where the memory and swap sliders start when neither the record nor the
/// defaults give a usable value, at most.
constexpr int64_t kSizeCap = 2148;

/// `v` rounded down to a multiple of 10.
int64_t Tens(int64_t v) { return v / 10 * 10; }

}  // namespace

const std::array<Limit, 4> kLimits = {{
    {"qxcpu", false, "--cpu=", "%", "CPU", "Потребление CPU не лимитировано",
     "Лимит CPU по умолчанию: ", "", &UserLimits::qxCpu, &UserLimits::qxCpuDefault, 10,
     [](const SystemInfo& sys) { return sys.Cpu * 100; },
     [](const SystemInfo&) -> int64_t { return 100; }},
    {"qxmem", false, "--pmem=", "M", "MEM", "Потребление памяти не лимитировано",
     "Лимит памяти по умолчанию: ", "", &UserLimits::qxMem, &UserLimits::qxMemDefault, 10,
     [](const SystemInfo& sys) { return Tens(sys.Mem); },
     [](const SystemInfo& sys) { return std::min(Tens(sys.Mem), kSizeCap); }},
    {"qxswap", true, "--smem=", "M", "SWAP", "Потребление SWAP не лимитировано",
     "Лимит SWAP по умолчанию: ", "Использование SWAP отключено", &UserLimits::qxSwap,
     &UserLimits::qxSwapDefault, 10, [](const SystemInfo& sys) { return Tens(sys.Swap); },
     [](const SystemInfo& sys) { return std::min(Tens(sys.Swap), kSizeCap); }},
    {"qxproc", false, "--nproc=", "", "PROC", "Количество процессов не лимитировано",
     "Лимит процессов по умолчанию: ", "", &UserLimits::qxProc, &UserLimits::qxProcDefault, 1,
     [](const SystemInfo&) -> int64_t { return 6400; },
     [](const SystemInfo&) -> int64_t { return 16; }},
}};

}  // namespace qx
