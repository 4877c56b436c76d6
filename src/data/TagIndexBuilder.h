// Adds the index on ANIMAL.TAG to a database made without it (by another program, or by
// hand), once, on a worker thread with an attachment of its own, so that the duplicate-tag
// check of every later save looks tags up instead of reading them all. Where the login may
// not alter ANIMAL, or another operator is adding the index at the same time, the engine
// refuses and nothing changes: the check goes on without the index.
//
// The engine builds the index at the commit, holding ANIMAL against writers until it is
// done; it has no build that lets them through. So a save stops a build under way (the
// engine rolls it back) and the build starts again once saves have paused.
#pragma once

#include <QObject>
#include <QString>
#include <mutex>
#include <thread>

#include "db/Connection.h"

class TagIndexBuilder : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Building, Built, Refused };

    explicit TagIndexBuilder(QObject* parent = nullptr) : QObject(parent) {}
    // Cancels a build under way and waits for its thread.
    ~TagIndexBuilder() override;
    TagIndexBuilder(const TagIndexBuilder&) = delete;
    TagIndexBuilder& operator=(const TagIndexBuilder&) = delete;

    // Starts the build with this login; does nothing unless Idle.
    void start(const db::ConnectParams& params);
    // A build under way is stopped and rolled back, and waited for: Idle again, unless it
    // had just been committed (then finished(Built) follows). True when one was stopped.
    bool standAside();
    State state() const { return m_state; }
    // The engine's reason when Refused.
    const QString& refusal() const { return m_refusal; }

    static const QString& statement();

signals:
    // On the thread that called start(), once the build has ended: Built or Refused.
    void finished(TagIndexBuilder::State state);

private:
    void run(db::ConnectParams params);

    State m_state = State::Idle;
    QString m_refusal;
    std::thread m_thread;
    std::mutex m_mutex;
    db::Connection* m_working = nullptr;   // the worker's attachment while it builds
    bool m_cancelled = false;
    bool m_yielding = false;   // a stop asked by standAside(): not a refusal
    bool m_ended = false;      // the worker has nothing more to do with the engine
};
