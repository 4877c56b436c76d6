/*
 * Makes the application's fonts in Tahoma, loading substitute faces the first time a font is asked
 * for. windowFont() runs registerTahoma(), which reads each Wine file whole, lets
 * withWindowsLineMetrics() correct the bytes in memory and gives the result to Qt; the files on
 * disk stay as they are.
 */
#include "ui/WindowFont.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>
#include <QtEndian>
#include <cmath>

namespace ui {

namespace {
const QString kFamily = QStringLiteral("Tahoma");

quint16 be16(const QByteArray& d, qsizetype at)
{
    return qFromBigEndian<quint16>(d.constData() + at);
}

quint32 be32(const QByteArray& d, qsizetype at)
{
    return qFromBigEndian<quint32>(d.constData() + at);
}

void registerTahoma()
{
    // The static runs its lambda on the first call only, so later fonts cost no lookup; a file
    // that cannot be opened is skipped.
    static const bool done = [] {
        if (QFontDatabase::families().contains(kFamily, Qt::CaseInsensitive))
            return true;
        for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
            QFile f(QString::fromLatin1(file));
            if (f.open(QIODevice::ReadOnly))
                QFontDatabase::addApplicationFontFromData(withWindowsLineMetrics(f.readAll()));
        }
        return true;
    }();
    (void)done;
}
} // namespace

QByteArray withWindowsLineMetrics(QByteArray ttf)
{
    if (ttf.size() < 12)
        return ttf;
    const int tables = be16(ttf, 4);
    qsizetype os2 = -1, head = -1, eblc = -1;
    // The table directory starts at byte 12 with 16 bytes an entry, the tag first and the table's
    // offset at byte 8; the size test ends the loop where a truncated directory does.
    for (int i = 0; i < tables && 12 + 16 * (i + 1) <= ttf.size(); ++i) {
        const qsizetype entry = 12 + 16 * i;
        const QByteArray tag = ttf.mid(entry, 4);
        const qsizetype at = be32(ttf, entry + 8);
        if (tag == "OS/2")
            os2 = at;
        else if (tag == "head")
            head = at;
        else if (tag == "EBLC")
            eblc = at;
    }
    // Each bound covers the last header byte read below: winDescent takes bytes 76 and 77 of OS/2,
    // hence 78.
    if (os2 < 0 || head < 0 || eblc < 0 || os2 + 78 > ttf.size() || head + 20 > ttf.size() || eblc + 8 > ttf.size())
        return ttf;
    const double unitsPerEm = be16(ttf, head + 18);
    const double winAscent = be16(ttf, os2 + 74);
    const double winDescent = be16(ttf, os2 + 76);
    if (unitsPerEm <= 0)
        return ttf;
    // Each bitmap strike's size record: 48 bytes, its horizontal line metrics from byte 16,
    // ascender then descender (signed bytes), its size in pixels per em at byte 45.
    const quint32 strikes = be32(ttf, eblc + 4);
    for (quint32 s = 0; s < strikes; ++s) {
        const qsizetype record = eblc + 8 + 48 * qsizetype(s);
        if (record + 48 > ttf.size())
            break;
        const int ppem = quint8(ttf[record + 45]);
        // Rounded up: the tallest accented capitals of the strikes reach that high.
        ttf[record + 16] = char(qint8(std::ceil(winAscent * ppem / unitsPerEm)));
        // Stored negative, being below the baseline: 400 units of 2048 at 11 pixels give 2.15, so
        // -2.
        ttf[record + 17] = char(qint8(-std::lround(winDescent * ppem / unitsPerEm)));
    }
    return ttf;
}

QFont windowFont(int pixelHeight, bool bold)
{
    registerTahoma();
    QFont f(kFamily);
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    return f;
}

} // namespace ui
