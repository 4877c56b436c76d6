// Writes drafts (TypedDraft.h) on a thread of its own, so that neither building the file
// nor the disk's flush holds up the window being typed in, nor does waking the writer: it
// never takes the core of the thread that wakes it. Writes of one file keep their
// order, and only the newest of those still waiting is written. Removing a file waits for
// a write of it under way and drops the waiting ones, so a removed draft never comes back.
// Drafts still waiting are written before the program ends. A draft may come with the lock
// that says its program is running; the writer takes it before the file's first write, so
// that its flush to disk holds up nothing but the writer.
#pragma once

#include <QString>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "data/TypedDraft.h"

class QLockFile;

class DraftWriter {
public:
    static DraftWriter& instance();

    // Queues the draft for `path`, with its lock (taken first if it is not held); returns at once.
    void save(const QString& path, TypedDraft draft, std::shared_ptr<QLockFile> lock = {});
    // The file at `path` is gone when this returns, and stays gone until the next save.
    void remove(const QString& path);
    // Returns once every queued draft is written.
    void flush();

    ~DraftWriter();
    DraftWriter(const DraftWriter&) = delete;
    DraftWriter& operator=(const DraftWriter&) = delete;

private:
    DraftWriter();
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    struct Job {
        TypedDraft draft;
        std::shared_ptr<QLockFile> lock;
    };
    std::map<QString, Job> m_waiting;
    QString m_writing;   // the file being written now, or empty
    bool m_stopping = false;
    std::thread m_thread;
};
