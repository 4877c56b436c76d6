// The page model: a generated page is a list of positioned items (texts, rules, frames) with
// everything a device needs to draw them, and nothing that depends on a device.
#pragma once

#include <QString>
#include <Qt>
#include <cstddef>
#include <vector>

#include "report/FontSpec.h"
#include "report/Units.h"

namespace report {

struct PageItem {
    enum class Kind { Text, Rule, Frame };

    Kind kind = Kind::Text;
    Box box;                                  // on the paper, from its top-left corner
    QString text;
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft;  // horizontal; texts hang from the top of the box
    bool clip = false;      // kept inside its box; otherwise it grows out of its alignment edge
    Microns room = 0;       // a kept text's empty space right of its box, into which a longer text runs on
    double weight = 0;      // points: a rule's thickness below the box's top edge, a frame's pen
    QString source;         // the name of the layout object it comes from
};

namespace detail {
void* takePageBlock(std::size_t bytes);
void keepPageBlock(void* block, std::size_t bytes) noexcept;
}

// Pages are made and dropped one after another (paging through a report, writing it out), so
// each thread keeps the block of the last page dropped for the next one instead of asking the
// heap for a large block per page.
template <class T>
struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <class U>
    PageAllocator(const PageAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(detail::takePageBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { detail::keepPageBlock(p, n * sizeof(T)); }
    template <class U>
    friend bool operator==(const PageAllocator&, const PageAllocator<U>&) { return true; }
};

using PageItems = std::vector<PageItem, PageAllocator<PageItem>>;

struct Page {
    int index = 0;                            // 0-based
    PageItems items;                          // in drawing order
};

// The same name, for a page item's source: the names of layout objects are kept for the life of
// the program, so that the many items that carry one copy it without touching a reference count.
QString lastingName(const QString& name);

} // namespace report
