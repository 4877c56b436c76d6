// Text search over a generated report, page by page in reading order, wrapping around the
// end; pages are made as the search reaches them.
#pragma once

#include <QString>
#include <climits>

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

// The first match after `from` (Forward) or the last one before it (Backward), ignoring case.
SearchHit findText(const Document& doc, const QString& text, const TextPosition& from, SearchDirection direction);

} // namespace report
