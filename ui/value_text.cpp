// SPDX-License-Identifier: GPL-3.0-or-later
#include "value_text.h"

#include "core/channel_catalogue.h"
#include "core/number_text.h"
#include "latin1.h"

namespace vantorel::ui {

// The catalogue's format for the channel chooses two-decimal or plain decimal text, and both are
// written with the given separator before latin1 turns them into a QString.
QString valueText(int channel, double value, char decimalSeparator) {
    return latin1(core::ChannelCatalogue::format(channel) == core::DisplayFormat::TwoDecimals
                      ? core::twoDecimalText(value, decimalSeparator)
                      : core::plainDecimalText(value, decimalSeparator));
}

} // namespace vantorel::ui
