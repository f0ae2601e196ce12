// SPDX-License-Identifier: GPL-3.0-or-later
// The values of an archive that lie outside the operator's limits.
//
// Limits change whenever the operator edits them, so nothing about them is
// stored: violations are found in the records against the limits in force.
// A pass's summary (every channel's min and max) tells at once whether any
// of its values can lie outside: only the passes where one can have their
// records read.
#pragma once

#include "archive.h"
#include "core/channel_limits.h"
#include "pass_list.h"
#include "time_range.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vantorel::archive {

// One value outside its limits.
struct Violation {
    std::int64_t timeMs = 0;
    int channel = 0;
    double value = 0;
    core::LimitCrossing crossing;
};

// Values outside their limits, by the worst limit each crossed.
struct ViolationCount {
    std::int64_t yellow = 0;
    std::int64_t red = 0;

    std::int64_t total() const { return yellow + red; }
    friend bool operator==(const ViolationCount&, const ViolationCount&) = default;
};

class LimitCheck final {
public:
    using Visit = std::function<bool(const Violation&)>;

    // limits must outlive the check.
    LimitCheck(Archive& archive, const core::ChannelLimits& limits)
        : m_archive(archive)
        , m_limits(limits) {}

    // Whether a value of the pass may lie outside the limits; false means
    // none does, and its records need not be read.
    static bool mayCross(const PassInfo& pass, const core::ChannelLimits& limits);

    // The pass's values outside the limits. False with errorString().
    bool count(const PassInfo& pass, ViolationCount& count);
    // Every value outside the limits in range, in time order (the channels of
    // a record in number order); a visit returns false to stop early. False
    // with errorString().
    bool violations(const TimeRange& range, const Visit& visit);

    // Passes whose records the latest calls read, since the check was made.
    std::int64_t passesRead() const { return m_passesRead; }
    const std::string& errorString() const { return m_errorString; }

private:
    bool visitPass(const PassInfo& pass, const TimeRange& range, const Visit& visit);

    Archive& m_archive;
    const core::ChannelLimits& m_limits;
    std::int64_t m_passesRead = 0;
    std::string m_errorString;
};

} // namespace vantorel::archive
