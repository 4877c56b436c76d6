// The texts of one page written one after another into one block, which the page's items then
// share: a page of hundreds of texts asks the heap for one block instead of one string each,
// and frees it when its last item goes. Each item's text is an ordinary QString (null-ended,
// copied by reference, copied out when changed); holding one keeps the whole block.
#pragma once

#include <QString>
#include <QStringView>
#include <vector>

#include "report/PageModel.h"

namespace report {

class PageTexts {
public:
    // Room for `chars` characters of `texts` texts, ends included.
    PageTexts(qsizetype chars, size_t texts);

    // Where the next text begins; write it onto block().
    qsizetype begin() const { return m_block.size(); }
    QString& block() { return m_block; }
    // The text written since `start`.
    QStringView since(qsizetype start) const { return QStringView(m_block).sliced(start); }
    // Forgets the text begun at `start`.
    void drop(qsizetype start) { m_block.truncate(start); }
    // Ends the text begun at `start`, which is the text of items[item].
    void end(qsizetype start, size_t item);

    // Once the page is whole: every item given a text gets it, sharing the block (an empty one
    // as a null string).
    void give(PageItems& items);

private:
    struct Text {
        size_t item;
        qsizetype start;
        qsizetype length;
    };
    QString m_block;
    std::vector<Text> m_texts;
};

} // namespace report
