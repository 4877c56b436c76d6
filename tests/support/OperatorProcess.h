// A second operator in its own process (tests/tools/quorvel_operator): started on a
// database, waited for by the lines it prints, told to go on by a line on its input.
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

class OperatorProcess {
public:
    explicit OperatorProcess(const QStringList& args)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(QUORVEL_OPERATOR), args);
    }
    ~OperatorProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    QProcess& process() { return m_process; }
    qint64 pid() const { return m_process.processId(); }

    // Waits for a line that starts with `prefix`; false when the process ends or time runs out.
    bool waitForLine(const QString& prefix, int ms = 60000)
    {
        QDeadlineTimer deadline(ms);
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                m_lines << line;
                if (line.startsWith(prefix))
                    return true;
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(200))));
        }
    }
    void go()
    {
        m_process.write("go\n");
        m_process.waitForBytesWritten(10000);   // else it waits for this process's next waitFor...
    }
    // Waits for the end; false when it had not ended in time.
    bool finish(int ms = 120000)
    {
        const bool ended = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms);
        while (m_process.canReadLine())
            m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        const QString rest = QString::fromUtf8(m_process.readAll()).trimmed();
        if (!rest.isEmpty())
            m_lines << rest;
        return ended;
    }
    // Every line read so far.
    const QStringList& lines() const { return m_lines; }
    QStringList linesStartingWith(const QString& prefix) const
    {
        QStringList out;
        for (const QString& l : m_lines)
            if (l.startsWith(prefix))
                out << l;
        return out;
    }

private:
    QProcess m_process;
    QStringList m_lines;
};
