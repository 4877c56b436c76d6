/*
 * Runs one shell script for both start and stop. Each call blocks until the script ends or 60
 * seconds pass, and its output replaces that of the call before.
 */
#include "PrivateServer.h"

#include <QFile>
#include <QProcess>

PrivateServer::PrivateServer(QString dir, int port) : m_dir(std::move(dir)), m_port(port)
{
    stop();
}

PrivateServer::~PrivateServer()
{
    stop();
}

bool PrivateServer::start()
{
    return script(QStringLiteral("start"));
}

void PrivateServer::stop()
{
    script(QStringLiteral("stop"));
}

qint64 PrivateServer::pid() const
{
    QFile f(m_dir + QStringLiteral("/server.pid"));
    // A missing file or text that is not a number gives 0.
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

QString PrivateServer::address() const
{
    return QStringLiteral("127.0.0.1/%1").arg(m_port);
}

bool PrivateServer::script(const QString& command)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {QStringLiteral(QUORVEL_FBSERVER_SCRIPT), command, m_dir, QString::number(m_port)});
    // A script that timed out, crashed or returned nonzero counts as failed.
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    m_output = QString::fromUtf8(p.readAll());
    return ok;
}
