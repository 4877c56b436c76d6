#include "data/Reconnect.h"

#include "data/UDados.h"
#include "db/BackgroundAttach.h"
#include "db/DbError.h"
#include "db/ShutdownWatch.h"

#include <QRandomGenerator>
#include <QTime>
#include <algorithm>

namespace {
// How often a loss is looked for; while the database is away, how often the time for the
// next try is looked at.
constexpr int kWatchMs = 500;
constexpr int kAwayWatchMs = 50;
// The span the next try is drawn from doubles from the first to the last.
constexpr qint64 kFirstSpanMs = 250;
constexpr qint64 kLastSpanMs = 2000;
} // namespace

Reconnect::Reconnect(TDmDados& dm)
    : QObject(&dm), m_dm(dm)
{
    m_dm.Acesso->onReattached = [this] {
        // Called inside whatever mended the link: the lists follow once it has returned.
        QTimer::singleShot(0, this, [this] { afterReattach(); });
    };
    m_timer.setInterval(kWatchMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { watch(); });
    m_timer.start();
}

Reconnect::~Reconnect()
{
    if (m_dm.Acesso)
        m_dm.Acesso->onReattached = nullptr;
}

QString Reconnect::reconnectedLine()
{
    return QStringLiteral("Conexão com o banco de dados restabelecida às %1; as listas foram lidas de novo.")
        .arg(QTime::currentTime().toString(QStringLiteral("HH:mm")));
}

QString Reconnect::lostLine()
{
    return QStringLiteral("A conexão com o banco de dados foi perdida; tentando reconectar…");
}

void Reconnect::watch()
{
    db::Connection* conn = m_dm.Acesso;
    if (db::ShutdownWatch::happened() || conn->inTransaction())
        return;
    if (m_probe) {
        if (!m_probe->ready())
            return;
        std::unique_ptr<db::BackgroundAttach> probe = std::move(m_probe);
        try {
            conn->ensureLink(probe->take());
        } catch (const db::DbError&) {
            tryLater();
        }
        return;
    }
    if (!conn->linkInDoubt())
        return;
    if (m_sinceFailure.isValid() && m_sinceFailure.elapsed() < m_waitMs)
        return;
    if (conn->alive()) {
        conn->ensureLink();   // another attachment's loss: nothing to mend
        return;
    }
    if (!m_toldLost) {
        m_toldLost = true;
        emit lost();
    }
    m_probe = std::make_unique<db::BackgroundAttach>(conn->params());
    m_timer.setInterval(kAwayWatchMs);
}

void Reconnect::tryLater()
{
    // A moment drawn at random within the span: the programs that lost the server together
    // come back one by one, not all at once when it answers.
    const qint64 span = std::min(kLastSpanMs, kFirstSpanMs << std::min(m_failedTries, 8));
    ++m_failedTries;
    m_waitMs = qint64(QRandomGenerator::global()->bounded(quint32(span))) + 1;
    m_sinceFailure.start();
}

void Reconnect::afterReattach()
{
    m_toldLost = false;
    m_failedTries = 0;
    m_sinceFailure.invalidate();
    m_timer.setInterval(kWatchMs);
    for (ds::ClientDataSet* list : {m_dm.cdsFazenda, m_dm.cdsAnimal}) {
        if (!list->Active() || list->isEditing() || list->ChangeCount() > 0)
            continue;   // what is being typed stays; the list is read when the window shows again
        try {
            // A list still arriving reads from the lost attachment: it is read again now.
            if (list->fetchComplete())
                list->refreshInBackground();
            else
                list->Refresh();
        } catch (const std::exception&) {
            // the list stays as it is; its next opening reads it
        }
    }
    emit reconnected();
}
