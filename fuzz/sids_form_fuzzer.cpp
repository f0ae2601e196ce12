// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes as the query string and body of a SiDS
// submission, split at the first NUL byte (none: all body).
//
// Besides the sanitizers' checks: a submission that is taken must read back
// the same from the form it is written as, and a refused one must say why in
// one line.
#include "core/sids_submission.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view query =
        split == std::string_view::npos ? std::string_view() : input.substr(0, split);
    const std::string_view body = split == std::string_view::npos ? input : input.substr(split + 1);

    vantorel::core::SidsSubmission submission;
    std::string error;
    if (!vantorel::core::parseSidsSubmission(query, body, submission, error)) {
        check(!error.empty() && error.find('\n') == std::string::npos);
        return 0;
    }
    check(!submission.frame.empty() && submission.noradId > 0);
    const std::string form = vantorel::core::sidsFormText(submission);
    vantorel::core::SidsSubmission again;
    check(vantorel::core::parseSidsSubmission({}, form, again, error));
    check(again.noradId == submission.noradId && again.source == submission.source &&
          again.time == submission.time && again.frame == submission.frame &&
          again.version == submission.version);
    // Written to five decimals, a position moves by no more than that.
    const auto near = [](double a, double b) {
        return a - b < 6e-6 && b - a < 6e-6;
    };
    check(near(again.position.latitude, submission.position.latitude) &&
          near(again.position.longitude, submission.position.longitude));
    const auto decoded = vantorel::core::formDecoded(vantorel::core::formEncoded(body));
    check(decoded && *decoded == body);
    return 0;
}
