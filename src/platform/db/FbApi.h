// Access to the Firebird object API for the db layer: the master interface, the status
// wrapper that throws, and a small owner for every interface the layer holds.
#pragma once

#include <firebird/Interface.h>
#include <thread>
#include <utility>

#include "db/DbError.h"

namespace db::fb {

inline Firebird::IMaster* master() { return Firebird::fb_get_master_interface(); }
inline Firebird::IUtil* util() { return master()->getUtilInterface(); }

// A throwing status that disposes itself; its exceptions are turned into DbError by guard().
class Status : public Firebird::ThrowStatusWrapper {
public:
    Status() : Firebird::ThrowStatusWrapper(master()->getStatus()) {}
    ~Status() { dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
};

// One status object per thread serves every call: making one costs more than many a call
// it reports on. A worker thread's goes when the thread ends; the main thread's never does,
// since at exit the client library may already be gone.
class ThreadStatus {
public:
    ThreadStatus() : m_st(new Status) {}
    ~ThreadStatus()
    {
        if (std::this_thread::get_id() != s_mainThread)
            delete m_st;
    }
    ThreadStatus(const ThreadStatus&) = delete;
    ThreadStatus& operator=(const ThreadStatus&) = delete;
    Status& get() { return *m_st; }

private:
    Status* m_st;
    static inline const std::thread::id s_mainThread = std::this_thread::get_id();
};

// Runs a call on the Firebird API and converts its failures to DbError.
template <class F>
auto guard(F&& f) -> decltype(f(std::declval<Status&>()))
{
    static thread_local ThreadStatus perThread;
    Status& st = perThread.get();
    st.init();
    try {
        return f(st);
    } catch (const Firebird::FbException& e) {
        throw DbError::fromStatus(e.getStatus());
    }
}

// Owns one reference-counted interface; release() on destruction. A successful commit,
// rollback, close or detach ends the interface itself, so the caller then forget()s it.
template <class I>
class Ref {
public:
    Ref() = default;
    explicit Ref(I* p) : m_p(p) {}
    ~Ref() { reset(); }
    Ref(Ref&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    Ref& operator=(Ref&& o) noexcept { if (this != &o) { reset(); m_p = std::exchange(o.m_p, nullptr); } return *this; }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    I* get() const { return m_p; }
    I* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void forget() { m_p = nullptr; }
    void reset(I* p = nullptr) { if (m_p) m_p->release(); m_p = p; }

private:
    I* m_p = nullptr;
};

// Owns a disposable builder (XPB, metadata builder).
template <class I>
class Disposable {
public:
    explicit Disposable(I* p) : m_p(p) {}
    ~Disposable() { if (m_p) m_p->dispose(); }
    Disposable(const Disposable&) = delete;
    Disposable& operator=(const Disposable&) = delete;
    I* operator->() const { return m_p; }
    I* get() const { return m_p; }
private:
    I* m_p;
};

} // namespace db::fb
