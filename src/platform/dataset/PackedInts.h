// Whole numbers of one column, 16 bits a row where they allow it: rows go in blocks of 1,024,
// and a block whose numbers lie within 65,534 of one another (keys read in order, the keys of
// a few hundred farms) keeps each as an offset from the block's base. A block whose numbers
// spread wider keeps them whole beside the offsets, 32 bits more a row. A null is an offset
// of its own, in either kind of block.
#pragma once

#include <QtGlobal>
#include <memory>
#include <vector>

namespace ds {

class PackedInts {
public:
    PackedInts() = default;
    // A copy owns its wide blocks' numbers, apart from the original's.
    PackedInts(const PackedInts& other);
    PackedInts& operator=(const PackedInts& other);
    PackedInts(PackedInts&&) noexcept = default;
    PackedInts& operator=(PackedInts&&) noexcept = default;
    ~PackedInts() = default;

    size_t size() const { return m_lo.size(); }
    void reserve(size_t rows);
    void shrinkToFit();
    void clear();
    size_t bytesUsed() const;

    void appendNull();
    bool isNull(size_t row) const { return m_lo[row] == kNull; }
    qint32 get(size_t row) const
    {
        const Block& b = m_blocks[row >> kBlockBits];
        return b.whole ? b.whole[row & kBlockMask] : qint32(qint64(b.base) + m_lo[row]);
    }
    void set(size_t row, qint32 v);
    void setNull(size_t row) { m_lo[row] = kNull; }
    void erase(size_t row);

private:
    static constexpr int kBlockBits = 10;
    static constexpr size_t kBlockRows = size_t(1) << kBlockBits;
    static constexpr size_t kBlockMask = kBlockRows - 1;
    static constexpr quint16 kNull = 0xFFFF;
    static constexpr qint64 kSpan = 0xFFFE;   // the largest offset

    struct Block {
        qint32 base = 0;
        bool based = false;                // a number has set the base
        std::unique_ptr<qint32[]> whole;   // the numbers themselves, for a block that spreads
    };
    void widen(Block& b, size_t first);

    std::vector<quint16> m_lo;   // offsets from the block's base (0 in a wide block), or kNull
    std::vector<Block> m_blocks;
};

} // namespace ds
