/*
 * One background thread accepts clients, opens a server connection for each and copies bytes both
 * ways, while cut() may be called from another thread. They share m_pairs under m_lock, and a byte
 * written to the m_wake pipe interrupts the thread's poll when the pairs change or the object is
 * being destroyed. A constructor that fails part way starts no thread and leaves the port at 0.
 */
#include "LinkCutter.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Moves what is waiting on `from` to `to`; false when `from` is done.
bool pass(int from, int to)
{
    char buf[16384];
    // Called after poll has reported the descriptor, so this does not normally wait. Zero means
    // the peer closed, a negative value an error.
    const ssize_t n = ::read(from, buf, sizeof buf);
    if (n <= 0)
        return false;
    // A write may take only part: of 10000 bytes, if 6000 go out first, the next round sends the
    // other 4000 from buf + 6000.
    for (ssize_t sent = 0; sent < n;) {
        const ssize_t w = ::write(to, buf + sent, size_t(n - sent));
        if (w <= 0)
            return false;
        sent += w;
    }
    return true;
}

} // namespace

LinkCutter::LinkCutter(int serverPort) : m_serverPort(serverPort)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    sockaddr_in a = loopback(0);
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0
        || ::pipe(m_wake) != 0)
        return;
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { relay(); });
}

LinkCutter::~LinkCutter()
{
    // Set before the wake byte, so the thread sees it as soon as poll returns. Once it is joined,
    // the lists can be closed without the lock.
    m_stop = true;
    if (m_wake[1] >= 0)
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], "x", 1);
    if (m_thread.joinable())
        m_thread.join();
    for (auto [c, s] : m_pairs) {
        ::close(c);
        ::close(s);
    }
    for (int s : m_orphans)
        ::close(s);
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

void LinkCutter::cut()
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto [c, s] : m_pairs) {
        ::shutdown(c, SHUT_RDWR);
        ::close(c);
        // Kept open on purpose: closing it would let the server notice the loss.
        m_orphans.push_back(s);
    }
    m_pairs.clear();
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], "x", 1);
}

void LinkCutter::relay()
{
    while (!m_stop) {
        // Slot 0 is the listener and slot 1 the pipe; pair i follows at 2 + 2i for the client and
        // 3 + 2i for the server, so pair 1 uses slots 4 and 5.
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        std::vector<std::pair<int, int>> pairs;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // Copied so that poll runs without the lock; otherwise cut() could wait up to 500 ms.
            pairs = m_pairs;
        }
        for (auto [c, s] : pairs) {
            fds.push_back({c, POLLIN, 0});
            fds.push_back({s, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 500) <= 0)
            continue;
        if (fds[1].revents) {
            char b[16];
            [[maybe_unused]] const ssize_t n = ::read(m_wake[0], b, sizeof b);
            continue;   // the pairs changed
        }
        if (fds[0].revents & POLLIN) {
            const int c = ::accept(m_listen, nullptr, nullptr);
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a = loopback(m_serverPort);
            if (c >= 0 && s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                std::lock_guard<std::mutex> hold(m_lock);
                m_pairs.emplace_back(c, s);
            } else {
                if (c >= 0)
                    ::close(c);
                if (s >= 0)
                    ::close(s);
            }
            continue;
        }
        // Held while bytes are passed, so cut() cannot close a descriptor in the middle of a
        // transfer.
        std::lock_guard<std::mutex> hold(m_lock);
        for (size_t i = 0; i < pairs.size(); ++i) {
            const auto [c, s] = pairs[i];
            if (std::find(m_pairs.begin(), m_pairs.end(), pairs[i]) == m_pairs.end())
                continue;   // cut meanwhile
            // Any event counts, including a hang-up, so that the read in pass finds the end of the
            // connection.
            const bool fromClient = fds[2 + 2 * i].revents != 0;
            const bool fromServer = fds[3 + 2 * i].revents != 0;
            bool ok = true;
            if (fromClient)
                ok = pass(c, s);
            if (ok && fromServer)
                ok = pass(s, c);
            if (!ok) {
                // One side ended: so does the pair, unless a cut already took it.
                for (auto it = m_pairs.begin(); it != m_pairs.end(); ++it)
                    if (it->first == c) {
                        ::close(c);
                        ::close(s);
                        // Erasing invalidates the iterator, so the loop must stop here.
                        m_pairs.erase(it);
                        break;
                    }
            }
        }
    }
}
