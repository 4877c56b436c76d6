/*
 * Finds text by comparing folded copies of the item texts and translating each match back to the
 * item's own characters. foldForSearch() builds the copy and the index map, matchesOn() collects
 * the hits of one page in reading order, and findText() walks the pages from the starting place,
 * wrapping around once.
 */
#include "report/TextSearch.h"

#include <algorithm>
#include <vector>

namespace report {

QString foldForSearch(const QString& text, std::vector<int>* origin)
{
    QString out;
    out.reserve(text.size());
    if (origin) {
        origin->clear();
        origin->reserve(size_t(text.size()) + 1);
    }
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        // A surrogate pair is folded as one unit, because half of it cannot be decomposed.
        const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const qsizetype from = out.size();
        if (c.unicode() < 0x80) {
            out += c.toCaseFolded();
        } else {
            // A letter's accents are the marks of its canonical decomposition.
            QString piece = text.mid(i, length).normalized(QString::NormalizationForm_D);
            piece.removeIf([](QChar m) { return m.category() == QChar::Mark_NonSpacing; });
            out += piece.toCaseFolded();
        }
        // One entry per folded character, all pointing at the source index: a piece that folds to
        // two characters repeats it, and a lone combining mark adds none. "Ação" gives "acao" with
        // 0, 1, 2, 3 and the closing 4.
        if (origin)
            origin->insert(origin->end(), size_t(out.size() - from), int(i));
        i += length;
    }
    if (origin)
        origin->push_back(int(text.size()));
    return out;
}

namespace {

std::vector<SearchHit> matchesOn(const Page& page, const QString& folded)
{
    std::vector<SearchHit> out;
    std::vector<int> origin;
    for (int i = 0; i < int(page.items.size()); ++i) {
        const QString& s = page.items[size_t(i)].text;
        if (s.isEmpty())
            continue;
        const QString haystack = foldForSearch(s, &origin);
        // Stepping by one also finds overlapping matches: "aa" occurs twice in "aaa". The folded
        // text must not be empty, which findText() ensures.
        for (qsizetype at = haystack.indexOf(folded); at >= 0; at = haystack.indexOf(folded, at + 1)) {
            // A match that starts or ends inside one character of the text takes the whole character.
            const int start = origin[size_t(at)];
            qsizetype end = at + folded.size();
            while (end < haystack.size() && origin[size_t(end)] == origin[size_t(end - 1)])
                ++end;
            // The closing entry of the map serves a match that reaches the end of the text. For
            // "cafe" followed by a combining accent the map is 0, 1, 2, 3, 5, so the length is 5
            // and the accent is included.
            out.push_back({{page.index, i, start}, origin[size_t(end)] - start});
        }
    }
    return out;
}

} // namespace

SearchHit findText(const Document& doc, const QString& text, const TextPosition& from, SearchDirection direction)
{
    SearchHit none;
    const int n = doc.pageCount();
    const QString folded = foldForSearch(text);
    if (folded.isEmpty() || n == 0)
        return none;
    const bool forward = direction == SearchDirection::Forward;
    const int startPage = std::clamp(from.page, 0, n - 1);

    // The start page is visited twice: first the part beyond `from`, last (after wrapping
    // around) the part before it.
    for (int k = 0; k <= n; ++k) {
        // Going back from page 3 of 5 visits 3, 2, 1, 0, 4, 3; the extra + n keeps the remainder
        // from being negative.
        const int p = forward ? (startPage + k) % n : ((startPage - k) % n + n) % n;
        const std::vector<SearchHit> found = matchesOn(doc.page(p), folded);
        auto accept = [&](const TextPosition& m) {
            if (k == 0)
                return forward ? from < m : m < from;
            // The last visit accepts what the first refused, including a match exactly at `from`,
            // so a sole match is found again.
            if (k == n)
                return forward ? !(from < m) : !(m < from);
            return true;
        };
        if (forward) {
            for (const SearchHit& m : found)
                if (accept(m.at))
                    return m;
        } else {
            for (auto it = found.rbegin(); it != found.rend(); ++it)
                if (accept(it->at))
                    return *it;
        }
    }
    return none;
}

} // namespace report
