/*
 * Stores a column as 16-bit offsets in m_lo plus one Block per 1,024 rows. A row is added as null
 * by appendNull() and then given its number by set(), which fixes a block's base on its first
 * number and widens the block when an offset doesn't fit. m_blocks must hold exactly as many
 * blocks as the rows need, which appendNull() and erase() see to.
 */
#include "dataset/PackedInts.h"

#include <algorithm>

namespace ds {

PackedInts::PackedInts(const PackedInts& other) : m_lo(other.m_lo)
{
    m_blocks.reserve(other.m_blocks.size());
    for (const Block& b : other.m_blocks) {
        Block& copy = m_blocks.emplace_back();
        copy.base = b.base;
        copy.based = b.based;
        if (b.whole) {
            copy.whole = std::make_unique_for_overwrite<qint32[]>(kBlockRows);
            std::copy(b.whole.get(), b.whole.get() + kBlockRows, copy.whole.get());
        }
    }
}

PackedInts& PackedInts::operator=(const PackedInts& other)
{
    if (this != &other)
        *this = PackedInts(other);
    return *this;
}

void PackedInts::reserve(size_t rows)
{
    m_lo.reserve(rows);
    m_blocks.reserve((rows + kBlockMask) >> kBlockBits);
}

void PackedInts::shrinkToFit()
{
    m_lo.shrink_to_fit();
    m_blocks.shrink_to_fit();
}

void PackedInts::clear()
{
    // Swapping with an empty vector gives the memory back, which the vector's own clear() would
    // keep.
    std::vector<quint16>().swap(m_lo);
    std::vector<Block>().swap(m_blocks);
}

size_t PackedInts::bytesUsed() const
{
    size_t n = m_lo.capacity() * sizeof(quint16) + m_blocks.capacity() * sizeof(Block);
    for (const Block& b : m_blocks)
        if (b.whole)
            n += kBlockRows * sizeof(qint32);
    return n;
}

void PackedInts::appendNull()
{
    if ((m_lo.size() & kBlockMask) == 0)
        m_blocks.emplace_back();
    m_lo.push_back(kNull);
}

void PackedInts::widen(Block& b, size_t first)
{
    b.whole = std::make_unique<qint32[]>(kBlockRows);
    const size_t end = std::min(m_lo.size(), first + kBlockRows);
    for (size_t r = first; r < end; ++r) {
        // A null stays marked in m_lo alone, even in a wide block; its place among the whole
        // numbers means nothing.
        if (m_lo[r] == kNull)
            continue;
        b.whole[r - first] = qint32(qint64(b.base) + m_lo[r]);
        m_lo[r] = 0;
    }
}

void PackedInts::set(size_t row, qint32 v)
{
    Block& b = m_blocks[row >> kBlockBits];
    if (!b.whole) {
        if (!b.based) {
            // Room on both sides of the first number: keys may come in either order.
            b.base = qint32(std::clamp<qint64>(qint64(v) - kSpan / 2, INT32_MIN, qint64(INT32_MAX) - kSpan));
            b.based = true;
        }
        const qint64 offset = qint64(v) - b.base;
        if (offset >= 0 && offset <= kSpan) {
            m_lo[row] = quint16(offset);
            return;
        }
        widen(b, row & ~kBlockMask);
    }
    b.whole[row & kBlockMask] = v;
    m_lo[row] = 0;
}

void PackedInts::erase(size_t row)
{
    // Every later row moves up one place. Within a block that changes no offset; the first
    // row of each later block crosses into the block before it, whose base may differ, and
    // is set again there. A wide block's numbers move up with their offsets.
    const size_t n = m_lo.size();
    const size_t firstBlock = row >> kBlockBits;
    struct Crossing {
        bool null;
        qint32 v;
    };
    std::vector<Crossing> crossing;
    // Read before anything moves, while get() still finds each number under its old row and block.
    for (size_t k = firstBlock + 1; (k << kBlockBits) < n; ++k) {
        const size_t r = k << kBlockBits;
        crossing.push_back({isNull(r), isNull(r) ? 0 : get(r)});
    }
    for (size_t k = firstBlock; (k << kBlockBits) < n; ++k) {
        Block& b = m_blocks[k];
        if (!b.whole)
            continue;
        const size_t from = k == firstBlock ? (row & kBlockMask) : 0;
        std::move(b.whole.get() + from + 1, b.whole.get() + kBlockRows, b.whole.get() + from);
    }
    m_lo.erase(m_lo.begin() + ptrdiff_t(row));
    for (size_t i = 0; i < crossing.size(); ++i) {
        // The last row of the block before: with row 5 erased, old row 1024 lands in row 1023. If
        // its number doesn't fit that block's base, set() widens the block.
        const size_t r = ((firstBlock + 1 + i) << kBlockBits) - 1;
        if (r >= m_lo.size())
            break;
        if (crossing[i].null)
            setNull(r);
        else
            set(r, crossing[i].v);
    }
    // Drops the last block once it has no rows; appendNull() adds one whenever the row count is a
    // multiple of 1,024.
    m_blocks.resize((m_lo.size() + kBlockMask) >> kBlockBits);
}

} // namespace ds
