/*
 * Passes a termination signal on through two pipes, because a signal handler may do little more
 * than write(). The handler sends the signal number to a watcher thread, which calls fb_shutdown,
 * and the library's callback sends one byte on to the GUI thread's notifier. The pipe ends are
 * file-level state that these plain functions reach without an object, so the constructor fills
 * them before it registers anything and the destructor closes them after the thread has joined.
 */
#include "db/ShutdownWatch.h"

#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

namespace db {

namespace {

int g_signals[2] = {-1, -1};    // signal handler -> watcher thread
int g_shutdown[2] = {-1, -1};   // library's shutdown -> GUI thread
std::atomic<bool> g_happened{false};

// Called by the library once every provider has shut down, whoever started the shutdown.
int onLibraryShutdown(const int /*reason*/, const int /*mask*/, void*)
{
    // The exchange lets only the first call write: after a signal, watch() calls this again once
    // fb_shutdown has returned.
    if (!g_happened.exchange(true) && g_shutdown[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(g_shutdown[1], &byte, 1);
    }
    return 0;
}

void onSignal(int sig)
{
    // write() may change errno under the code that the signal interrupted.
    const int saved = errno;
    const char byte = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_signals[1], &byte, 1);
    errno = saved;
}

void watch()
{
    char byte = 0;
    while (::read(g_signals[0], &byte, 1) < 0 && errno == EINTR) {
    }
    // Signal numbers are positive, so 0 can serve as the destructor's stop byte.
    if (byte == 0)
        return;   // the watch goes
    fb_shutdown(0, fb_shutrsn_signal);
    onLibraryShutdown(fb_shutrsn_signal, fb_shut_finish, nullptr);   // when nothing was attached yet
}

} // namespace

ShutdownWatch::ShutdownWatch(QObject* parent)
    : QObject(parent)
{
    if (::pipe2(g_signals, O_CLOEXEC) != 0 || ::pipe2(g_shutdown, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_shutdown[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // The byte stays in the pipe, so an enabled notifier would fire again on each pass of the
        // event loop.
        m_notifier->setEnabled(false);
        emit shutDown();
    });
    ISC_STATUS_ARRAY status = {};
    fb_shutdown_callback(status, onLibraryShutdown, fb_shut_postproviders, nullptr);
    m_watcher = std::thread(watch);

    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old = {};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler != SIG_IGN)   // a shell's "&" or nohup meant it
            sigaction(sig, &sa, nullptr);
    }
}

ShutdownWatch::~ShutdownWatch()
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        signal(sig, SIG_DFL);
    if (m_watcher.joinable()) {
        const char stop = 0;
        [[maybe_unused]] const ssize_t n = ::write(g_signals[1], &stop, 1);
        m_watcher.join();
    }
    delete m_notifier;
    for (int* fd : {&g_signals[0], &g_signals[1], &g_shutdown[0], &g_shutdown[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool ShutdownWatch::happened()
{
    return g_happened.load();
}

} // namespace db
