// A Firebird server of a test's or a benchmark run's own, on loopback, with its own root
// folder (scripts/fbserver.sh), so that killing or stopping it leaves every other server up.
#pragma once

#include <QString>

class PrivateServer {
public:
    // Stops a server that an interrupted run left behind in `dir`; start() starts this one.
    PrivateServer(QString dir, int port);
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // False when the server did not come up; output() says why.
    bool start();
    void stop();
    qint64 pid() const;
    // As a client names the server: 127.0.0.1/port.
    QString address() const;
    QString database(const QString& file) const { return address() + QLatin1Char(':') + file; }
    // What the script printed when last run.
    const QString& output() const { return m_output; }

private:
    bool script(const QString& command);

    QString m_dir;
    int m_port;
    QString m_output;
};
