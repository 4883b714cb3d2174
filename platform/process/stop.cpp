// SPDX-License-Identifier: MIT
#include "platform/process/stop.h"

namespace platform {

volatile std::sig_atomic_t g_pendingStop = kNoStop;

}  // namespace platform
