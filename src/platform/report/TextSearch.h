// Text search over a generated report, page by page in reading order, wrapping around the
// end; pages are made as the search reaches them. Matches ignore case and accents.
#pragma once

#include <QString>
#include <climits>
#include <vector>

#include "report/Document.h"

namespace report {

// A place in the report's text: a page, an item on it and a character in the item's text.
struct TextPosition {
    int page = 0;
    int item = -1;
    int start = 0;

    friend auto operator<=>(const TextPosition&, const TextPosition&) = default;
    // Before everything on a page, or after everything on it.
    static TextPosition pageStart(int page) { return {page, -1, 0}; }
    static TextPosition pageEnd(int page) { return {page, INT_MAX, 0}; }
};

struct SearchHit {
    TextPosition at{-1, -1, 0};
    int length = 0;
    bool found() const { return at.page >= 0; }
};

enum class SearchDirection { Forward, Backward };

// The text as the search compares it: case folded, without the accents of decomposable
// letters. `origin`, if given, receives for each folded character the index of the text's
// character it comes from, and the text's length at the end.
QString foldForSearch(const QString& text, std::vector<int>* origin = nullptr);

// The first match after `from` (Forward) or the last one before it (Backward), ignoring case
// and accents; its start and length are in the item's own text.
SearchHit findText(const Document& doc, const QString& text, const TextPosition& from, SearchDirection direction);

} // namespace report
