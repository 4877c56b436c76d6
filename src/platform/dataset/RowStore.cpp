/*
 * Keeps rows by column: numbers in a PackedInts, texts as offsets into one shared arena, repeated
 * texts as indexes into the column's dictionary. Row ids are kept as runs of consecutive ids, not
 * one per row. setColumns() comes first; appendRow() then adds a row of nulls, which the set
 * methods fill. Adding or removing a row must change m_runs, m_rows and the vector in use in each
 * column together, or cells no longer match their rows.
 */
#include "dataset/RowStore.h"
#include "dataset/Field.h"
#include "dataset/DataSetError.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>

namespace ds {

namespace {

template <class V>
void release(V& v)
{
    v.clear();
    v.shrink_to_fit();
}

size_t hashOf(std::string_view s)
{
    return std::hash<std::string_view>()(s);
}

// Lengths are kept in 16 bits and offsets in 32, so both are checked before anything is written. A
// text of exactly limit bytes is refused.
void checkLength(std::string_view s, size_t arenaSize, size_t limit)
{
    if (s.size() >= limit)
        throw DataSetError(QStringLiteral("Texto longo demais para o campo."));
    if (arenaSize + s.size() > UINT32_MAX)
        throw DataSetError(QStringLiteral("Memória de textos esgotada."));
}

} // namespace

// ---- dictionary of repeated texts

quint32 RowStore::Dictionary::lookup(std::string_view s) const
{
    // A text equal to the last one interned is answered without hashing.
    if (last != 0 && text(last) == s)
        return last;
    if (table.empty())
        return 0;
    const size_t mask = table.size() - 1;
    // Probes from the hash's slot onwards until the text or an empty slot turns up; the empty
    // slot's 0 is also the answer for an unknown text. The loop ends because intern() leaves at
    // least half the slots empty.
    for (size_t i = hashOf(s) & mask;; i = (i + 1) & mask) {
        const quint32 index = table[i];
        if (index == 0 || text(index) == s)
            return index;
    }
}

// An index handed out stays good when the table grows, as growing moves only the slots, not the
// texts.
quint32 RowStore::Dictionary::intern(std::string_view s)
{
    if (const quint32 found = lookup(s)) {
        last = found;
        return found;
    }
    checkLength(s, arena.size(), kNull);
    // Kept at most half full, so probes stay short.
    if ((offsets.size() + 1) * 2 > table.size()) {
        // The mask needs a power of two, so sizes go 64, 128 and so on. The 33rd text gives (32 +
        // 1) * 2 = 66, over 64, and doubles the table.
        std::vector<quint32> grown(std::max<size_t>(64, table.size() * 2), 0);
        const size_t mask = grown.size() - 1;
        for (quint32 index = 1; index <= offsets.size(); ++index) {
            size_t i = hashOf(text(index)) & mask;
            while (grown[i] != 0)
                i = (i + 1) & mask;
            grown[i] = index;
        }
        table.swap(grown);
    }
    offsets.push_back(quint32(arena.size()));
    lengths.push_back(quint16(s.size()));
    arena.append(s.data(), s.size());
    // Taken after the push, so the first text is 1 and 0 stays free for null.
    const quint32 index = quint32(offsets.size());
    const size_t mask = table.size() - 1;
    size_t i = hashOf(s) & mask;
    while (table[i] != 0)
        i = (i + 1) & mask;
    table[i] = index;
    last = index;
    return index;
}

size_t RowStore::Dictionary::bytesUsed() const
{
    return arena.capacity() + offsets.capacity() * sizeof(quint32) + lengths.capacity() * sizeof(quint16)
         + table.capacity() * sizeof(quint32);
}

// Points the row at a dictionary text, or at null with 0. Index 65536 is the first to force the
// switch to 32 bits, which lasts until the column is reset.
void RowStore::Column::setIndex(size_t row, quint32 i)
{
    if (!wide && i > UINT16_MAX) {
        // More texts than 16 bits can tell apart: every index becomes 32-bit from now on.
        wideIndexes.reserve(narrow.capacity());
        wideIndexes.assign(narrow.begin(), narrow.end());
        release(narrow);
        wide = true;
    }
    if (wide)
        wideIndexes[row] = i;
    else
        narrow[row] = quint16(i);
}

// ---- columns and rows

ColumnKind RowStore::kindOf(const Field& f)
{
    if (f.dataType() == FieldType::Integer)
        return ColumnKind::Integer;
    return f.repeats() ? ColumnKind::RepeatedText : ColumnKind::Text;
}

void RowStore::setColumns(const std::vector<ColumnKind>& kinds)
{
    m_cols.clear();
    m_cols.resize(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i)
        m_cols[i].kind = kinds[i];
    clear();
}

void RowStore::clear()
{
    for (Column& c : m_cols) {
        // A fresh Column drops the storage, the dictionary and the 32-bit indexes; only the kind
        // must survive.
        const ColumnKind kind = c.kind;
        c = Column();
        c.kind = kind;
    }
    release(m_runs);
    m_rows = 0;
    release(m_arena);
}

void RowStore::reserve(size_t rows)
{
    // Only the vector that appendRow() will push to for this kind is given room. The bytes of the
    // texts are not reserved.
    for (Column& c : m_cols) {
        switch (c.kind) {
        case ColumnKind::Integer:
            c.ints.reserve(rows);
            break;
        case ColumnKind::Text:
            c.offsets.reserve(rows);
            break;
        case ColumnKind::RepeatedText:
            if (c.wide)
                c.wideIndexes.reserve(rows);
            else
                c.narrow.reserve(rows);
            break;
        }
    }
}

void RowStore::shrinkToFit()
{
    for (Column& c : m_cols) {
        c.ints.shrinkToFit();
        c.offsets.shrink_to_fit();
        c.narrow.shrink_to_fit();
        c.wideIndexes.shrink_to_fit();
        c.dict.arena.shrink_to_fit();
        c.dict.offsets.shrink_to_fit();
        c.dict.lengths.shrink_to_fit();
    }
    m_runs.shrink_to_fit();
    m_arena.shrink_to_fit();
}

// Takes the first run that starts after the row and steps back one: with runs at rows 0, 5 and 9,
// row 7 gives the second. The first run starts at row 0, so a row in range has a run.
size_t RowStore::runAt(int row) const
{
    const auto it = std::upper_bound(m_runs.begin(), m_runs.end(), row,
                                     [](int r, const Run& run) { return r < run.firstRow; });
    return size_t(it - m_runs.begin()) - 1;
}

quint32 RowStore::rowId(int row) const
{
    const Run& run = m_runs[runAt(row)];
    return run.firstId + quint32(row - run.firstRow);
}

int RowStore::rowOf(quint32 id) const
{
    // Ids grow with the rows, and rows are only appended or removed, so runs stay sorted by id.
    const auto it = std::upper_bound(m_runs.begin(), m_runs.end(), id,
                                     [](quint32 i, const Run& run) { return i < run.firstId; });
    if (it == m_runs.begin())
        return -1;
    const Run& run = *(it - 1);
    // With runs {row 0, id 10} and {row 3, id 20}, id 21 gives row 4. Id 15 falls to the first run
    // at offset 5, past its 3 rows, so its row is gone and the answer is -1.
    const int end = it == m_runs.end() ? m_rows : it->firstRow;
    const quint32 offset = id - run.firstId;
    return offset < quint32(end - run.firstRow) ? run.firstRow + int(offset) : -1;
}

// Gives the first row holding the value, or -1; a null is never found. Texts match by their exact
// UTF-8 bytes, case included.
int RowStore::find(int col, const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return -1;
    const Column& c = m_cols[size_t(col)];
    const int rows = rowCount();
    switch (c.kind) {
    case ColumnKind::Text: {
        const QByteArray wanted = v.toString().toUtf8();
        const std::string_view w(wanted.constData(), size_t(wanted.size()));
        for (int r = 0; r < rows; ++r)
            if (c.offsets[size_t(r)] != kNullText && textAt(c.offsets[size_t(r)]) == w)
                return r;
        return -1;
    }
    case ColumnKind::RepeatedText: {
        const QByteArray wanted = v.toString().toUtf8();
        // One lookup, then only indexes are compared. A text the dictionary lacks ends the search
        // here; one whose rows are gone still costs a full scan.
        const quint32 index = c.dict.lookup(std::string_view(wanted.constData(), size_t(wanted.size())));
        if (index == 0)
            return -1;
        for (int r = 0; r < rows; ++r)
            if (c.index(size_t(r)) == index)
                return r;
        return -1;
    }
    case ColumnKind::Integer:
        break;
    }
    bool ok = false;
    // Kept as 64 bits so that a number beyond 32 bits matches nothing instead of being cut to one
    // that might.
    const qlonglong wanted = v.toLongLong(&ok);
    if (!ok)
        return -1;
    for (int r = 0; r < rows; ++r)
        if (!c.ints.isNull(size_t(r)) && c.ints.get(size_t(r)) == wanted)
            return r;
    return -1;
}

// Ids must come in rising order, as rowOf() searches the runs by id. After 3 rows from id 100, id
// 103 extends the run, while 107 starts Run{3, 107}.
int RowStore::appendRow(quint32 id)
{
    if (m_runs.empty() || id != m_runs.back().firstId + quint32(m_rows - m_runs.back().firstRow))
        m_runs.push_back(Run{m_rows, id});
    for (Column& c : m_cols) {
        switch (c.kind) {
        case ColumnKind::Integer:
            c.ints.appendNull();
            break;
        case ColumnKind::Text:
            c.offsets.push_back(kNullText);
            break;
        case ColumnKind::RepeatedText:
            if (c.wide)
                c.wideIndexes.push_back(0);
            else
                c.narrow.push_back(0);
            break;
        }
    }
    return m_rows++;
}

// Keeps the ids of the other rows as they were. A run of one row goes away, a run losing its first
// row starts one id later, a run losing its last needs no change, and one losing a middle row is
// split. Runs further on then start one row earlier.
void RowStore::removeRow(int row)
{
    const size_t k = runAt(row);
    const int end = k + 1 < m_runs.size() ? m_runs[k + 1].firstRow : m_rows;
    const int offset = row - m_runs[k].firstRow;
    size_t shiftFrom = k + 1;
    if (end - m_runs[k].firstRow == 1) {
        m_runs.erase(m_runs.begin() + ptrdiff_t(k));
        shiftFrom = k;
    } else if (offset == 0) {
        ++m_runs[k].firstId;
    } else if (row + 1 < end) {
        // The rows after it in the run keep their ids: they become a run of their own.
        m_runs.insert(m_runs.begin() + ptrdiff_t(k) + 1, Run{row, m_runs[k].firstId + quint32(offset) + 1});
        // Rows 0 to 4 with ids 10 to 14, row 2 removed: the first run keeps 10 and 11, and Run{2,
        // 13} takes the rest. The new run's row already counts the removal, so shifting begins
        // after it.
        shiftFrom = k + 2;
    }
    for (size_t i = shiftFrom; i < m_runs.size(); ++i)
        --m_runs[i].firstRow;
    --m_rows;

    for (Column& c : m_cols) {
        switch (c.kind) {
        case ColumnKind::Integer:
            c.ints.erase(size_t(row));
            break;
        case ColumnKind::Text:
            c.offsets.erase(c.offsets.begin() + row);
            break;
        case ColumnKind::RepeatedText:
            if (c.wide)
                c.wideIndexes.erase(c.wideIndexes.begin() + row);
            else
                c.narrow.erase(c.narrow.begin() + row);
            break;
        }
    }
}

bool RowStore::isNull(int row, int col) const
{
    const Column& c = m_cols[size_t(col)];
    switch (c.kind) {
    case ColumnKind::Integer:
        return c.ints.isNull(size_t(row));
    case ColumnKind::Text:
        return c.offsets[size_t(row)] == kNullText;
    case ColumnKind::RepeatedText:
        return c.index(size_t(row)) == 0;
    }
    return true;
}

Cell RowStore::cell(int row, int col) const
{
    const Column& c = m_cols[size_t(col)];
    switch (c.kind) {
    case ColumnKind::Integer:
        if (c.ints.isNull(size_t(row)))
            break;
        return {Cell::Kind::Integer, c.ints.get(size_t(row)), {}};
    case ColumnKind::Text: {
        const quint32 at = c.offsets[size_t(row)];
        if (at == kNullText)
            break;
        return {Cell::Kind::Text, 0, textAt(at)};
    }
    case ColumnKind::RepeatedText:
        if (const quint32 index = c.index(size_t(row)))
            return {Cell::Kind::Text, 0, c.dict.text(index)};
        break;
    }
    return {};
}

// For Integer columns only, as the others have no numbers to index. A null reads as 0; isNull()
// tells the two apart.
qint32 RowStore::integer(int row, int col) const
{
    const PackedInts& ints = m_cols[size_t(col)].ints;
    return ints.isNull(size_t(row)) ? 0 : ints.get(size_t(row));
}

// For text columns only. Null and empty text both give an empty view; isNull() tells them apart.
// The view points into an arena that a later write may move or overwrite.
std::string_view RowStore::utf8(int row, int col) const
{
    const Column& c = m_cols[size_t(col)];
    if (c.kind == ColumnKind::RepeatedText) {
        const quint32 index = c.index(size_t(row));
        return index == 0 ? std::string_view() : c.dict.text(index);
    }
    const quint32 at = c.offsets[size_t(row)];
    return at == kNullText ? std::string_view() : textAt(at);
}

// Reads what appendText() writes: one length byte, or kLongText and two length bytes, low one
// first, then the text. A length of 300 is stored as 44 and 1: 44 + 1 * 256.
std::string_view RowStore::textAt(quint32 offset) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(m_arena.data()) + offset;
    if (p[0] != kLongText)
        return std::string_view(reinterpret_cast<const char*>(p + 1), p[0]);
    const size_t len = size_t(p[1]) | size_t(p[2]) << 8;
    return std::string_view(reinterpret_cast<const char*>(p + 3), len);
}

// The length must fit in 16 bits, which setUtf8() checks beforehand.
void RowStore::appendText(std::string_view s)
{
    if (s.size() < kLongText) {
        m_arena.push_back(char(s.size()));
    } else {
        m_arena.push_back(char(kLongText));
        m_arena.push_back(char(s.size() & 0xFF));
        m_arena.push_back(char(s.size() >> 8));
    }
    m_arena.append(s.data(), s.size());
}

QVariant RowStore::value(int row, int col) const
{
    if (isNull(row, col))
        return QVariant();
    if (m_cols[size_t(col)].kind != ColumnKind::Integer) {
        const std::string_view s = utf8(row, col);
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    return QVariant(integer(row, col));
}

void RowStore::setNull(int row, int col)
{
    Column& c = m_cols[size_t(col)];
    switch (c.kind) {
    case ColumnKind::Integer:
        c.ints.setNull(size_t(row));
        break;
    case ColumnKind::Text:
        // The old bytes stay in the arena but their place is forgotten, so the next text set here
        // is appended.
        c.offsets[size_t(row)] = kNullText;
        break;
    case ColumnKind::RepeatedText:
        c.setIndex(size_t(row), 0);
        break;
    }
}

void RowStore::setInteger(int row, int col, qint32 v)
{
    m_cols[size_t(col)].ints.set(size_t(row), v);
}

// The text must not be a view into m_arena, which may move while the text is being appended.
void RowStore::setUtf8(int row, int col, std::string_view s)
{
    Column& c = m_cols[size_t(col)];
    if (c.kind == ColumnKind::RepeatedText) {
        c.setIndex(size_t(row), c.dict.intern(s));
        return;
    }
    // The 3 is the longest length prefix, counted so that the offset still fits in 32 bits.
    checkLength(s, m_arena.size() + 3, kNull);
    // Texts up to the length already there, whose length takes as many bytes, are
    // rewritten in place; others go to the end.
    const quint32 at = c.offsets[size_t(row)];
    if (at != kNullText) {
        const std::string_view old = textAt(at);
        // Each offset belongs to one cell, so overwriting its bytes disturbs no other. "Ana" fits
        // over "Maria"; putting "Maria" back then appends, as only the present length of 3 is
        // known. The prefix must keep its size because the text starts right after it.
        if (s.size() <= old.size() && (s.size() < kLongText) == (old.size() < kLongText)) {
            auto* p = reinterpret_cast<unsigned char*>(m_arena.data()) + at;
            if (s.size() < kLongText) {
                p[0] = static_cast<unsigned char>(s.size());
                ++p;
            } else {
                p[1] = static_cast<unsigned char>(s.size() & 0xFF);
                p[2] = static_cast<unsigned char>(s.size() >> 8);
                p += 3;
            }
            std::memcpy(p, s.data(), s.size());
            return;
        }
    }
    // Taken before appendText(), so that it points at the length prefix.
    c.offsets[size_t(row)] = quint32(m_arena.size());
    appendText(s);
}

// Expects a value already of the field's type, as Field::coerce() returns it: toInt() turns text
// that is no number into 0.
void RowStore::setValue(int row, int col, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        setNull(row, col);
    } else if (m_cols[size_t(col)].kind != ColumnKind::Integer) {
        const QByteArray bytes = v.toString().toUtf8();
        setUtf8(row, col, std::string_view(bytes.constData(), size_t(bytes.size())));
    } else {
        setInteger(row, col, v.toInt());
    }
}

// Tests the rows from first up to, but not including, end. Marked rows are skipped and nulls left
// alone, so calls for several columns over the same marks add up to the rows where at least one
// passes. marks needs an entry for each row in the range.
void RowStore::markRows(int col, int first, int end, const CellTest& test, std::vector<char>& marks) const
{
    const Column& c = m_cols[size_t(col)];
    end = std::min(end, m_rows);
    switch (c.kind) {
    case ColumnKind::Integer: {
        char buf[16];
        for (int r = first; r < end; ++r) {
            if (marks[size_t(r)] != 0 || c.ints.isNull(size_t(r)))
                continue;
            // The test sees a number as its decimal text, such as "-42". The longest, -2147483648,
            // takes 11 characters, so buf has room.
            const auto to = std::to_chars(buf, buf + sizeof buf, c.ints.get(size_t(r)));
            marks[size_t(r)] = test(std::string_view(buf, size_t(to.ptr - buf)));
        }
        break;
    }
    case ColumnKind::Text:
        for (int r = first; r < end; ++r) {
            const quint32 at = c.offsets[size_t(r)];
            if (marks[size_t(r)] == 0 && at != kNullText)
                marks[size_t(r)] = test(textAt(at));
        }
        break;
    case ColumnKind::RepeatedText: {
        // Each distinct text's answer, once asked: -1 not yet.
        std::vector<signed char> answer(c.dict.offsets.size() + 1, -1);
        // Generic so that one loop serves both 16-bit and 32-bit indexes. answer has one place
        // more than there are texts because indexes start at 1.
        const auto pass = [&](const auto& indexes) {
            for (int r = first; r < end; ++r) {
                const quint32 i = indexes[size_t(r)];
                if (marks[size_t(r)] != 0 || i == 0)
                    continue;
                if (answer[i] < 0)
                    answer[i] = test(c.dict.text(i)) ? 1 : 0;
                marks[size_t(r)] = answer[i];
            }
        };
        if (c.wide)
            pass(c.wideIndexes);
        else
            pass(c.narrow);
        break;
    }
    }
}

size_t RowStore::bytesUsed() const
{
    // Counts capacity rather than size, so room reserved but unused is included. The Column
    // structures themselves are not.
    size_t n = m_runs.capacity() * sizeof(Run) + m_arena.capacity();
    for (const Column& c : m_cols)
        n += c.ints.bytesUsed() + c.offsets.capacity() * sizeof(quint32) + c.narrow.capacity() * sizeof(quint16)
           + c.wideIndexes.capacity() * sizeof(quint32) + c.dict.bytesUsed();
    return n;
}

} // namespace ds
