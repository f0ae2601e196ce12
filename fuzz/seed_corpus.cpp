// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzzer's seed corpus: small logs built the way the station writes
// them, plus the recording faults the reader must survive.
//
//   seed_corpus DIRECTORY
#include "tools/kiss_log_builder.h"

#include <cstdio>
#include <fstream>
#include <string>

using vantorel::tools::EpsFields;
using vantorel::tools::KissLogBuilder;
using vantorel::tools::RadioFields;

namespace {

// Binary mode, so the bytes land unchanged where line ends would be translated; the stream's state
// after the write reports a failed open or write.
bool writeSeed(const std::string& directory, const std::string& name, const std::string& bytes) {
    std::ofstream out(directory + "/" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: seed_corpus DIRECTORY\n");
        return 2;
    }
    const std::string directory = argv[1];

    EpsFields eps;
    for (std::size_t i = 0; i < eps.words.size(); ++i) {
        // The cast keeps the low 16 bits; the first word is 0xC0DB, whose bytes are the KISS frame
        // end and escape, so writing it needs KISS escapes.
        eps.words[i] = static_cast<std::uint16_t>(1000 * i + 0xC0DB);
    }
    // 0xC0 again puts a frame-end byte value inside the data.
    eps.temperatures = {0x19, 0x80, 0xC0};
    RadioFields radio;
    for (std::size_t i = 0; i < radio.words.size(); ++i) {
        radio.words[i] = static_cast<std::uint16_t>(0xDBC0 - 77 * i);
    }

    KissLogBuilder pass;
    pass.timestamp("2015-07-13 12:34:56 UTC;433.800 MHz").eps(eps).radio(radio).status(4660);
    pass.timestamp("2015-07-13 12:35:06 utc").status(1);

    KissLogBuilder faults;
    // Stray bytes mixed with built frames, as a faulty recording has them.
    faults.raw("junk").eps(eps).raw(std::string("\xC0\xC0\xC0\xDB", 4)).radio(radio);
    faults.raw(std::string("\xC0\x00\xDB\x41\xDC\xDD\xDB", 7)).status(7).raw("\xC0\x09 UTC;");

    KissLogBuilder shortFrames;
    shortFrames.data(std::string("\x01\xB8\x00\x05", 4)).data(std::string("\x01\x88", 2));
    // A frame with command 9, which the reader fuzzer takes for a timestamp, 304 positions long:
    // past the 255 it keeps, so its closing UTC lies beyond them.
    shortFrames.data(std::string(40, '\xB9')).frame(9, std::string(300, 'U') + "UTC");

    // gr-satellites' timestamps: 8 big-endian bytes of milliseconds since 1970.
    KissLogBuilder grSatellites;
    grSatellites.frame(9, std::string("\x00\x00\x01\xA1\xFD\x97\xDE\x97", 8)).status(2);
    grSatellites.frame(9, std::string("\x00\x00\x01\xC0\xDB\xC0\xDB\x00", 8)).radio(radio);

    // Status 1 when any seed could not be written; the chain stops at the first.
    const bool ok = writeSeed(directory, "pass.kss", pass.bytes()) &&
                    writeSeed(directory, "gr-satellites.kss", grSatellites.bytes()) &&
                    writeSeed(directory, "faults.kss", faults.bytes()) &&
                    writeSeed(directory, "short-and-long.kss", shortFrames.bytes());
    return ok ? 0 : 1;
}
