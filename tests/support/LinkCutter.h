// A loopback TCP relay between clients and a server, for the tests that lose a link without
// losing the server: cut() drops every client's side at once while the server's sides stay
// open and unread, so the server finishes what it was doing and its answers go nowhere. New
// clients are relayed afresh after a cut.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class LinkCutter {
public:
    explicit LinkCutter(int serverPort);
    ~LinkCutter();
    LinkCutter(const LinkCutter&) = delete;
    LinkCutter& operator=(const LinkCutter&) = delete;

    // The port clients connect to; 0 when it could not listen.
    int port() const { return m_port; }
    void cut();

private:
    void relay();

    int m_serverPort;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::mutex m_lock;
    std::vector<std::pair<int, int>> m_pairs;   // client side, server side
    std::vector<int> m_orphans;                 // server sides of cut pairs, left unread
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
