// SPDX-License-Identifier: GPL-3.0-or-later
// "Write CSV File": the EPS table, in the user's locale's decimal separator,
// beside the last file read, named with ".csv".
#pragma once

namespace vantorel::ui {

class Session;
class StatusLine;

// Sets the status line to "no input file" when nothing has been read, else to
// the CSV path followed by " has been written" or by " could not be written: "
// and the reason; an earlier file is replaced only by a complete new one.
void writeCsvFile(const Session& session, StatusLine& statusLine);

} // namespace vantorel::ui
