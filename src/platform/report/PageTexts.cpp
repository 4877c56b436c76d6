#include "report/PageTexts.h"

namespace report {

PageTexts::PageTexts(qsizetype chars, size_t texts)
{
    m_block.reserve(chars);
    m_texts.reserve(texts);
}

void PageTexts::end(qsizetype start, size_t item)
{
    m_texts.push_back({item, start, m_block.size() - start});
    // The null after each text, as every QString has one: code that reads up to it stops there.
    m_block.append(QChar(0));
}

void PageTexts::give(PageItems& items)
{
    QString::DataPointer& block = m_block.data_ptr();
    int shared = 0;
    for (const Text& t : m_texts)
        shared += t.length > 0;
    if (shared == 0) {
        for (const Text& t : m_texts)
            items[t.item].text = QString();
        return;
    }
    // One count for all the strings made below, which each let go of theirs.
    block.d_ptr()->ref_.fetchAndAddRelaxed(shared);
    for (const Text& t : m_texts) {
        items[t.item].text = t.length > 0
            ? QString(QString::DataPointer(block.d_ptr(), block.data() + t.start, t.length))
            : QString();
    }
}

} // namespace report
