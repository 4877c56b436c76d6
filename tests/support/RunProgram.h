// Running a third-party tool (pdftotext, pdfinfo) on what a test wrote, for its output.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The tool's standard output; on failure a text no check can mistake for it, with the reason.
inline QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}
