#include "dataset/CellText.h"

#include <QStringDecoder>
#include <algorithm>

namespace ds {

namespace {

void appendNumber(qint64 n, QString& out)
{
    char16_t digits[24];
    char16_t* end = digits + std::size(digits);
    char16_t* p = end;
    const bool negative = n < 0;
    quint64 u = negative ? 0 - quint64(n) : quint64(n);
    do {
        *--p = char16_t(u'0' + u % 10);
        u /= 10;
    } while (u);
    if (negative)
        *--p = u'-';
    out.append(reinterpret_cast<const QChar*>(p), end - p);
}

void appendUtf8(std::string_view utf8, QString& out)
{
    const qsizetype start = out.size();
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) < 0x80; })) {
        out.append(QLatin1StringView(utf8.data(), qsizetype(utf8.size())));
        return;
    }
    // A byte of UTF-8 never gives more than one UTF-16 unit. A leading byte order mark goes,
    // as in QString::fromUtf8.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    out.resize(start + qsizetype(utf8.size()));
    QChar* end = decoder.appendToBuffer(out.data() + start, QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    out.truncate(end - out.constData());
    if (decoder.hasError()) {
        // Bytes that are not UTF-8: fromUtf8's own replacement, whatever the decoder's is.
        out.truncate(start);
        out += QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    }
}

} // namespace

void appendCellText(const Cell& cell, QString& out)
{
    switch (cell.kind) {
    case Cell::Kind::Null:
        break;
    case Cell::Kind::Integer:
        appendNumber(cell.integer, out);
        break;
    case Cell::Kind::Text:
        appendUtf8(cell.utf8, out);
        break;
    }
}

} // namespace ds
