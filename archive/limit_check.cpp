// SPDX-License-Identifier: GPL-3.0-or-later
#include "limit_check.h"

#include "record_query.h"

#include <algorithm>

namespace vantorel::archive {

// For each channel with a limit, the pass's min and max for that channel bound every value it
// holds, so the limit is asked only whether that interval may reach past it.
bool LimitCheck::mayCross(const PassInfo& pass, const core::ChannelLimits& limits) {
    for (int channel = 0; channel < core::ChannelCount; ++channel) {
        const core::ChannelLimit& limit = limits[channel];
        if (!limit.any()) {
            continue;
        }
        // The channel's group gives its kind and then that kind's slot among the record kinds: EPS
        // is 0, Radio 1, Status 2.
        const RecordSummary& summary =
            pass.records[kindIndex(kindOf(core::ChannelCatalogue::groupOf(channel)))];
        // An empty summary means the pass holds no records of this kind, so none of its channels
        // can cross.
        if (summary.empty()) {
            continue;
        }
        const ChannelStats stats = summary.channel(channel);
        if (limit.mayBeCrossed(stats.min, stats.max)) {
            return true;
        }
    }
    return false;
}

bool LimitCheck::visitPass(const PassInfo& pass, const TimeRange& range, const Visit& visit) {
    if (!mayCross(pass, m_limits)) {
        return true;
    }
    // Counted once mayCross lets the pass through, even when the clipped range then turns out
    // empty.
    ++m_passesRead;
    // A pass's lastTime is included, so its end is lastTime + 1: range [100, 500) and a pass from
    // 200 to 300 give [200, 301).
    const TimeRange within{std::max(range.from, pass.firstTime),
                           std::min(range.to, pass.lastTime + 1)};
    if (within.empty()) {
        return true;
    }
    bool stopped = false;
    RecordQuery query(m_archive);
    Violation violation;
    const bool read = query.records(within, [&](const ArchivedRecord& record) {
        const int last = core::ChannelCatalogue::lastChannel(record.group);
        for (int channel = core::ChannelCatalogue::firstChannel(record.group); channel <= last;
             ++channel) {
            const double value = record.values[static_cast<std::size_t>(channel)];
            const core::LimitCrossing crossing = m_limits.crossing(channel, value);
            if (!crossing.crossed()) {
                continue;
            }
            // Each channel of the record that crosses is reported on its own, so a record can give
            // several violations.
            violation = {record.timeMs, channel, value, crossing};
            if (!visit(violation)) {
                stopped = true;
                return false;
            }
        }
        return true;
    });
    if (!read) {
        m_errorString = query.errorString();
        return false;
    }
    return !stopped;
}

bool LimitCheck::count(const PassInfo& pass, ViolationCount& count) {
    count = {};
    m_errorString.clear();
    // Each violation is counted once, as red when the level is Red and as yellow otherwise.
    return visitPass(pass, {pass.firstTime, pass.lastTime + 1}, [&](const Violation& violation) {
        ++(violation.crossing.level == core::LimitLevel::Red ? count.red : count.yellow);
        return true;
    });
}

bool LimitCheck::violations(const TimeRange& range, const Visit& visit) {
    m_errorString.clear();
    // Without any limit nothing can cross, so the pass list is not even read.
    if (m_limits.empty()) {
        return true;
    }
    std::vector<PassInfo> passes;
    if (!PassList::read(m_archive.database(), range, passes, m_errorString)) {
        return false;
    }
    for (const PassInfo& pass : passes) {
        if (!visitPass(pass, range, visit)) {
            // A stop asked for by visit leaves errorString empty and gives true; a failed read set
            // it and gives false.
            return m_errorString.empty();
        }
    }
    return true;
}

} // namespace vantorel::archive
