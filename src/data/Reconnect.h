// Mends the data module's link to the database without a restart. A lost link is noticed
// as soon as any call reports one; a worker then tries to attach until the database
// answers, and the connection takes that attachment between operations. The tries are
// spread at random over a growing span, so that the many programs that lost one server
// together do not all attach at the moment it answers again. An operation the
// operator starts meanwhile mends the link itself (db::Connection::ensureLink). Either
// way, once attached again the lists that are not being edited are read afresh, and
// reconnected() says so. Nothing typed is touched: buffers, edits and modes stay.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>

namespace db { class BackgroundAttach; }
class TDmDados;

class Reconnect : public QObject {
    Q_OBJECT
public:
    explicit Reconnect(TDmDados& dm);
    ~Reconnect() override;

    // The line that tells the operator.
    static QString reconnectedLine();
    static QString lostLine();

signals:
    // Attached again; the idle lists are being read afresh.
    void reconnected();
    // The link was found lost and could not be mended yet.
    void lost();

private:
    void watch();
    void afterReattach();

    void tryLater();

    TDmDados& m_dm;
    QTimer m_timer;
    std::unique_ptr<db::BackgroundAttach> m_probe;
    bool m_toldLost = false;
    int m_failedTries = 0;
    QElapsedTimer m_sinceFailure;
    qint64 m_waitMs = 0;   // after m_sinceFailure, before the next try
};
