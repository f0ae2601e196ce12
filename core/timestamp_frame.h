// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the station's timestamp out of a timestamp frame (KISS command 9).
//
// The frame's positions 2..frameCount-1 are a text of 8-bit characters (bytes
// of 128 and above are Latin-1), a list of fields separated by ";", for example
// "2015-07-13 12:34:56 UTC;433.800 MHz". The frame counts only when its text
// contains "UTC" (upper case); field 0, the text before the first ";" or the
// whole text when there is none, is the timestamp.
//
// gr-satellites writes the reception time instead as exactly 8 bytes: a
// big-endian count of milliseconds since 1970-01-01 00:00:00 UTC. Such a frame
// without "UTC" in its bytes whose count falls in the years 2000 to 2099 gives
// "YYYY-MM-DD HH:MM:SS UTC" (the milliseconds dropped). A text of 8 characters
// never falls in that range: its first byte alone, 0x20 or more, counts
// millions of years.
#pragma once

#include "frame_buffer.h"

#include <optional>
#include <string>

namespace vantorel::core {

// Field 0 of the frame's timestamp text, the time of a gr-satellites
// timestamp, or nothing when the text has no "UTC" and is no such timestamp.
// Positions above 255 are not stored and add nothing to the text.
std::optional<std::string> timestampFromFrame(const FrameBuffer& frame);

} // namespace vantorel::core
