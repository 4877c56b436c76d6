#include "ui/TextFold.h"

#include <array>
#include <memory>

namespace ui {

namespace {

// One table for the whole Basic Multilingual Plane, made on first use.
const char16_t* foldTable()
{
    static const std::unique_ptr<char16_t[]> table = [] {
        auto t = std::make_unique<char16_t[]>(0x10000);
        for (char32_t u = 0; u < 0x10000; ++u) {
            const QChar c{char16_t(u)};
            if (c.isSurrogate()) {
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
    bool ascii = true;
    for (unsigned char ch : utf8)
        if (ch >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        for (char ch : utf8)
            out.push_back(ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch);
        return;
    }
    const QString folded = foldText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    const QByteArray b = folded.toUtf8();
    out.append(b.constData(), size_t(b.size()));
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
    const qsizetype end = from[size_t(at + foldedNeedle.size() - 1)] + 1;
    return {start, end - start};
}

} // namespace ui
