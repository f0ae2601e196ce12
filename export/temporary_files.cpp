// SPDX-License-Identifier: GPL-3.0-or-later
#include "temporary_files.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace vantorel::exports {
namespace {

// Lock-free slots: the handler only loads them and calls unlink(), both safe
// in a signal handler.
constexpr std::size_t Slots = 64;
std::array<std::atomic<const char*>, Slots> registered{};
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr std::array<int, 3> EndingSignals{SIGINT, SIGTERM, SIGHUP};

extern "C" void removeAndEnd(int signalNumber) {
    for (auto& slot : registered) {
        if (const char* path = slot.load()) {
            ::unlink(path);
        }
    }
    // Only now does the signal get its default action back. Had the kernel
    // reset it as it handed the signal over (SA_RESETHAND), a second signal
    // in the moment before this handler runs would end the program at once,
    // with the files still there: timeout sends its signal to the program and
    // then to the whole group. The ending signals stay blocked until the
    // handler returns, so raised again, the signal ends the program then.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signalNumber, &defaultAction, nullptr);
    ::raise(signalNumber);
}

std::atomic<int> notifyFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void notifyEnd(int signalNumber) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request to end: nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(notifyFd.load(), &byte, 1);
    errno = savedErrno;
}

} // namespace

void TemporaryFiles::add(const char* path) {
    for (auto& slot : registered) {
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, path)) {
            return;
        }
    }
}

void TemporaryFiles::remove(const char* path) {
    for (auto& slot : registered) {
        const char* expected = path;
        if (slot.compare_exchange_strong(expected, nullptr)) {
            return;
        }
    }
}

void TemporaryFiles::removeOnSignals() {
    struct sigaction action {};
    action.sa_handler = removeAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : EndingSignals) {
        sigaddset(&action.sa_mask, signalNumber);
    }
    for (const int signalNumber : EndingSignals) {
        struct sigaction previous {};
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signalNumber, &action, nullptr);
    }
}

void TemporaryFiles::notifyOnEndSignals(int fd) {
    notifyFd.store(fd);
    struct sigaction action {};
    action.sa_handler = notifyEnd;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        struct sigaction previous {};
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signalNumber, &action, nullptr);
    }
}

} // namespace vantorel::exports
