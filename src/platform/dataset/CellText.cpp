#include "dataset/CellText.h"

#include <QStringDecoder>
#include <iterator>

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

// Qt's decoding, for what the loop below leaves to it.
void appendDecoded(std::string_view utf8, QString& out)
{
    const qsizetype start = out.size();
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

void appendUtf8(std::string_view utf8, QString& out)
{
    // Codes, tags and names are ASCII with now and then a letter of two bytes (Ã, Ç, É), which
    // this loop reads itself; anything else goes to Qt.
    const qsizetype start = out.size();
    out.resize(start + qsizetype(utf8.size()));
    char16_t* to = reinterpret_cast<char16_t*>(out.data()) + start;
    const auto* p = reinterpret_cast<const uchar*>(utf8.data());
    const auto* const end = p + utf8.size();
    while (p < end) {
        const uchar b = *p;
        if (b < 0x80) {
            *to++ = b;
            ++p;
        } else if (b >= 0xC2 && b <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            *to++ = char16_t(((b & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else {
            out.truncate(start);
            appendDecoded(utf8, out);
            return;
        }
    }
    out.truncate(to - reinterpret_cast<const char16_t*>(out.constData()));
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
