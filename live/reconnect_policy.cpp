// SPDX-License-Identifier: GPL-3.0-or-later
#include "reconnect_policy.h"

#include <algorithm>

namespace vantorel::live {

// Returns the stored wait, then doubles it capped at 30: after 16 comes 30, not 32.
int ReconnectPolicy::nextDelaySeconds() {
    const int delay = m_nextDelaySeconds;
    m_nextDelaySeconds = std::min(delay * 2, LongestDelaySeconds);
    return delay;
}

} // namespace vantorel::live
