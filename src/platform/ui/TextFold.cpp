/*
 * Folds text to lower-case base letters through a table with one entry for each UTF-16 unit, where
 * 0 means that the unit is dropped. foldText and findFolded work on UTF-16, appendFoldedUtf8 and
 * holdsFolded on UTF-8 bytes. A needle must be folded before it is passed in, as foldedUtf8 does
 * for the UTF-8 side, because the searches fold only the text.
 */
#include "ui/TextFold.h"

#include <array>
#include <memory>

namespace ui {

namespace {

// One table for the whole Basic Multilingual Plane, made on first use.
const char16_t* foldTable()
{
    // A static local is built once, even when threads race for it, and its 65536 two-byte entries
    // stay until the program ends.
    static const std::unique_ptr<char16_t[]> table = [] {
        auto t = std::make_unique<char16_t[]>(0x10000);
        for (char32_t u = 0; u < 0x10000; ++u) {
            const QChar c{char16_t(u)};
            if (c.isSurrogate()) {
                // Halves of a pair stand for themselves, so a character beyond 16 bits passes
                // through foldText unchanged, just as appendFoldedUtf8 copies its bytes.
                t[u] = char16_t(u);
                continue;
            }
            if (c.category() == QChar::Mark_NonSpacing) {
                t[u] = 0;
                continue;
            }
            // The base letter of a canonical decomposition ("Ã" → "A"), then lower case.
            const QString d = c.decompositionTag() == QChar::Canonical ? c.decomposition() : QString(c);
            QChar base = d.isEmpty() ? c : d.at(0);
            // Decompositions nest (Ǻ → Å + ´ → A + ˚ + ´).
            while (base.decompositionTag() == QChar::Canonical && !base.decomposition().isEmpty())
                base = base.decomposition().at(0);
            t[u] = base.toLower().unicode();
        }
        return t;
    }();
    return table.get();
}

} // namespace

char16_t foldChar(char16_t c)
{
    return foldTable()[c];
}

QString foldText(QStringView text)
{
    const char16_t* t = foldTable();
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (const char16_t f = t[c.unicode()])
            out.append(QChar(f));
    return out;
}

void appendFoldedUtf8(std::string& out, std::string_view utf8)
{
    // Decoded, folded and encoded again in place: a find folds the cells of every row it
    // looks at, and a round trip through QString for each non-ASCII one cost most of that.
    const char16_t* t = nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            out.push_back(b >= 'A' && b <= 'Z' ? char(b + 32) : char(b));
            ++p;
            continue;
        }
        char32_t u;
        int n;
        if ((b & 0xE0) == 0xC0) {
            u = b & 0x1F;
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            u = b & 0x0F;
            n = 3;
        } else {
            // A stray continuation byte or an impossible lead byte counts as a sequence of one and
            // is copied.
            n = (b & 0xF8) == 0xF0 ? 4 : 1;
            u = 0;
        }
        // The length is checked before the continuation bytes are read, so a sequence cut off at
        // the end of the text is not read past it.
        bool whole = end - p >= n;
        for (int i = 1; whole && i < n; ++i)
            whole = (p[i] & 0xC0) == 0x80;
        // Outside the Basic Multilingual Plane, or not UTF-8 at all: as it is.
        if (n == 4 || n == 1 || !whole) {
            // A broken sequence gives up its first byte only; decoding resumes at the next one, so
            // a good character right after it is still folded.
            const int take = whole ? n : 1;
            out.append(reinterpret_cast<const char*>(p), size_t(take));
            p += take;
            continue;
        }
        for (int i = 1; i < n; ++i)
            u = (u << 6) | (p[i] & 0x3F);
        p += n;
        if (!t)
            t = foldTable();
        // Three bytes carry at most 4 + 6 + 6 = 16 bits, so u stays inside the table. "Ã" is C3
        // 83: 3 << 6 | 3 = 0xC3, which folds to "a", a single byte.
        const char16_t f = t[u];
        if (f == 0)
            continue;
        if (f < 0x80) {
            out.push_back(char(f));
        } else if (f < 0x800) {
            out.push_back(char(0xC0 | (f >> 6)));
            out.push_back(char(0x80 | (f & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (f >> 12)));
            out.push_back(char(0x80 | ((f >> 6) & 0x3F)));
            out.push_back(char(0x80 | (f & 0x3F)));
        }
    }
}

bool holdsFolded(std::string_view utf8, std::string_view needle, std::string& scratch)
{
    const auto lower = [](unsigned char b) { return b >= 'A' && b <= 'Z' ? char(b + 32) : char(b); };
    for (const char ch : utf8) {
        if (static_cast<unsigned char>(ch) >= 0x80) {
            // One byte outside ASCII sends the whole text through the fold, from its start. The
            // caller's buffer is emptied but can keep its capacity from one cell to the next.
            scratch.clear();
            appendFoldedUtf8(scratch, utf8);
            return scratch.find(needle) != std::string::npos;
        }
    }
    // Without this the unsigned subtraction below would wrap. An empty needle passes and matches
    // at once, whereas findFolded reports it as not found.
    if (needle.size() > utf8.size())
        return false;
    const size_t last = utf8.size() - needle.size();
    for (size_t i = 0; i <= last; ++i) {
        size_t k = 0;
        while (k < needle.size() && lower(static_cast<unsigned char>(utf8[i + k])) == needle[k])
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

std::string foldedUtf8(QStringView text)
{
    const QByteArray b = foldText(text).toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

std::pair<qsizetype, qsizetype> findFolded(QStringView text, QStringView foldedNeedle)
{
    if (foldedNeedle.isEmpty())
        return {-1, 0};
    // Fold while remembering where each folded unit came from.
    const char16_t* t = foldTable();
    QString folded;
    std::vector<qsizetype> from;
    folded.reserve(text.size());
    from.reserve(size_t(text.size()) + 1);
    for (qsizetype i = 0; i < text.size(); ++i)
        if (const char16_t f = t[text.at(i).unicode()]) {
            folded.append(QChar(f));
            from.push_back(i);
        }
    from.push_back(text.size());
    const qsizetype at = folded.indexOf(foldedNeedle);
    if (at < 0)
        return {-1, 0};
    const qsizetype start = from[size_t(at)];
    // Taken from the last matched unit, so marks dropped inside the match count in its length: in
    // "a", combining tilde, "b", the needle "ab" has units 0 and 2, giving start 0 and length 3.
    const qsizetype end = from[size_t(at + foldedNeedle.size() - 1)] + 1;
    return {start, end - start};
}

} // namespace ui
