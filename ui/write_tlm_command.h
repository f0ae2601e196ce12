// SPDX-License-Identifier: GPL-3.0-or-later
// "Write TLM File": the 32 channels as the window shows them at this moment
// (caption, value box text as it stands, typed text included, and unit), as the
// fixed-layout report beside the last file read, named with ".tlm".
#pragma once

namespace vantorel::ui {

class ChannelRows;
class Session;
class StatusLine;

// Status line as for the CSV file: "no input file", "<path> has been written"
// or "<path> could not be written: <reason>".
void writeTlmFile(const Session& session, const ChannelRows& rows, StatusLine& statusLine);

} // namespace vantorel::ui
