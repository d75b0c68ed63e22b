// expect: LimitValues
// A list of limit values that leaves out the last limit.
#include "limits/limit_table.h"

const qx::LimitValues kValues = {100, 512, 256};
