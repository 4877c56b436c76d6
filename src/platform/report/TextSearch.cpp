#include "report/TextSearch.h"

#include <vector>

namespace report {

namespace {

std::vector<TextPosition> matchesOn(const Page& page, const QString& text)
{
    std::vector<TextPosition> out;
    for (int i = 0; i < int(page.items.size()); ++i) {
        const QString& s = page.items[size_t(i)].text;
        for (qsizetype at = s.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
             at = s.indexOf(text, at + 1, Qt::CaseInsensitive))
            out.push_back({page.index, i, int(at)});
    }
    return out;
}

} // namespace

SearchHit findText(const Document& doc, const QString& text, const TextPosition& from, SearchDirection direction)
{
    SearchHit none;
    const int n = doc.pageCount();
    if (text.isEmpty() || n == 0)
        return none;
    const bool forward = direction == SearchDirection::Forward;
    const int startPage = std::clamp(from.page, 0, n - 1);

    // The start page is visited twice: first the part beyond `from`, last (after wrapping
    // around) the part before it.
    for (int k = 0; k <= n; ++k) {
        const int p = forward ? (startPage + k) % n : ((startPage - k) % n + n) % n;
        const std::vector<TextPosition> found = matchesOn(doc.page(p), text);
        auto accept = [&](const TextPosition& m) {
            if (k == 0)
                return forward ? from < m : m < from;
            if (k == n)
                return forward ? !(from < m) : !(m < from);
            return true;
        };
        if (forward) {
            for (const TextPosition& m : found)
                if (accept(m))
                    return {m, int(text.size())};
        } else {
            for (auto it = found.rbegin(); it != found.rend(); ++it)
                if (accept(*it))
                    return {*it, int(text.size())};
        }
    }
    return none;
}

} // namespace report
