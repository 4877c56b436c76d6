// Turns SIGINT, SIGTERM and SIGHUP into the Firebird client library's own shutdown, and that
// shutdown into the end of a Qt program. A signal wakes a thread of this watch, which runs
// the library's shutdown (every open transaction is rolled back, every attachment closed,
// even while the GUI thread waits inside the library); the library's shutdown callback then
// wakes a socket notifier on the GUI thread, which emits shutDown().
#pragma once

#include <QObject>
#include <thread>

class QSocketNotifier;

namespace db {

class ShutdownWatch : public QObject {
    Q_OBJECT
public:
    // One per process, made on the GUI thread once the application object exists.
    explicit ShutdownWatch(QObject* parent = nullptr);
    ~ShutdownWatch() override;

    // True once the library has shut down (from any thread).
    static bool happened();

signals:
    void shutDown();

private:
    QSocketNotifier* m_notifier = nullptr;
    std::thread m_watcher;
};

} // namespace db
