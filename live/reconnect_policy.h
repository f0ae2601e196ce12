// SPDX-License-Identifier: GPL-3.0-or-later
// How long to wait before the next attempt to reach a TNC.
//
// The first wait is 1 s; every failed attempt or lost connection doubles it, up
// to 30 s, so a TNC that is restarted is back within a second or two while one
// that stays away for the whole pass costs one attempt every half minute. A
// connection that comes up starts the sequence again from 1 s.
#pragma once

namespace vantorel::live {

class ReconnectPolicy final {
public:
    static constexpr int FirstDelaySeconds = 1;
    static constexpr int LongestDelaySeconds = 30;

    // The wait before the next attempt, in seconds; each call moves the
    // sequence on: 1, 2, 4, 8, 16, 30, 30, ...
    int nextDelaySeconds();
    // After a successful connection.
    void reset() { m_nextDelaySeconds = FirstDelaySeconds; }

private:
    int m_nextDelaySeconds = FirstDelaySeconds;
};

} // namespace vantorel::live
