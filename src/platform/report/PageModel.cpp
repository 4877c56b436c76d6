#include "report/PageModel.h"

#include <QHash>
#include <QMutex>
#include <new>

namespace report {

namespace detail {

namespace {

// Larger blocks go back to the heap at once.
constexpr std::size_t kMaxKept = std::size_t(1) << 20;

struct Spare {
    void* block = nullptr;
    std::size_t bytes = 0;
    bool gone = false;   // the thread is ending: blocks go straight back to the heap
    ~Spare()
    {
        ::operator delete(block);
        block = nullptr;
        gone = true;
    }
};

thread_local Spare t_spare;

} // namespace

void* takePageBlock(std::size_t bytes)
{
    Spare& s = t_spare;
    // A block far larger than asked for is left for a page of its own size.
    if (!s.gone && s.block && s.bytes >= bytes && s.bytes / 4 <= bytes) {
        void* block = s.block;
        s.block = nullptr;
        s.bytes = 0;
        return block;
    }
    return ::operator new(bytes);
}

void keepPageBlock(void* block, std::size_t bytes) noexcept
{
    Spare& s = t_spare;
    if (s.gone || bytes > kMaxKept || (s.block && s.bytes >= bytes)) {
        ::operator delete(block);
        return;
    }
    // The larger of two blocks is kept: a short last page does not take the place of a full one.
    ::operator delete(s.block);
    s.block = block;
    s.bytes = bytes;
}

} // namespace detail

QString lastingName(const QString& name)
{
    if (name.isEmpty())
        return QString();
    static QMutex mutex;
    // Never freed: the names handed out point into its keys.
    static auto* names = new QHash<QString, QString>;
    const QMutexLocker lock(&mutex);
    auto it = names->constFind(name);
    if (it == names->constEnd()) {
        const QString kept(name.constData(), name.size());
        it = names->insert(kept, QString::fromRawData(kept.constData(), kept.size()));
    }
    return *it;
}

} // namespace report
