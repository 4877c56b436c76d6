// The server_load workload: many operators on one private Firebird server on loopback, all
// released at once, each storing batches through the animal window (the headless operator
// of the tests, pasting each batch's tags and farm as they come from a tag reader), against as many bare processes that insert the same batches with one
// prepared insert per row and one commit per batch. It checks that every animal is stored
// once and prints the animals stored per second and the time of a Salvar.
#include "Measure.h"
#include "Seed.h"
#include "Workloads.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcessEnvironment>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <set>
#include <firebird/Interface.h>
#include <iostream>
#include <map>
#include <numeric>
#include <memory>

#ifdef QUORVEL_OPERATOR
#include "PrivateServer.h"
#endif

namespace bench {

namespace {

// One operator stores kBatches * kRows = 400 animals, so 50 operators store 20000. The product
// must stay within 100000, the distance between two operators' first tags, or their tags would
// overlap.
constexpr int kBatches = 10;
constexpr int kRows = 40;
constexpr int kFarms = 10;

// What one run of all the processes gave, collected from the lines they print.
struct Run {
    double wall = 0;               // from the release to the last process's last batch
    std::vector<double> batches;   // seconds of each batch: a Salvar, or a bare batch
    // Counted in animals, while the processes report batches: "total saved 10" adds 10 * kRows =
    // 400.
    long long stored = 0;
    std::map<QString, std::vector<double>> split;   // the operators' "split" lines, by part
    std::map<int, std::vector<double>> byBatch;      // seconds of each operator's n-th batch
};

// Starts one process per operator, waits until each has said "ready", releases them all
// at once, and reads "saved B in S" and "total saved K" from each.
Run runAtOnce(const QString& program, const std::vector<QStringList>& args)
{
    std::vector<std::unique_ptr<QProcess>> procs;
    std::vector<QByteArray> pending(args.size());
    std::vector<int> ready(args.size(), 0);
    std::vector<bool> done(args.size(), false);
    Run run;
    QString problem;
    QElapsedTimer clock;
    int readyCount = 0, doneCount = 0;
    // Declared after the processes and the state the handlers capture, so it is destroyed before
    // them. It is the context object of the connections, which therefore end before anything they
    // refer to is gone.
    QEventLoop loop;
    // Ends the current wait. The clock is invalid until the release, which tells the two phases
    // apart: before it all processes must be ready, after it all must be done. A problem ends
    // either phase.
    const auto check = [&] {
        if (!problem.isEmpty() || doneCount == int(procs.size()) || (!clock.isValid() && readyCount == int(procs.size())))
            loop.quit();
    };
    for (size_t i = 0; i < args.size(); ++i) {
        auto p = std::make_unique<QProcess>();
        QProcess* raw = p.get();
        QObject::connect(raw, &QProcess::readyReadStandardOutput, &loop, [&, i, raw] {
            // Output arrives in arbitrary pieces, so a line cut in two stays in pending until its
            // newline comes, and one signal may also bring several lines.
            pending[i] += raw->readAllStandardOutput();
            for (qsizetype nl; (nl = pending[i].indexOf('\n')) >= 0;) {
                const QString line = QString::fromUtf8(pending[i].left(nl)).trimmed();
                pending[i].remove(0, nl + 1);
                // split() yields at least one element even for an empty line, so w[0] can be read
                // below without a size check.
                const QStringList w = line.split(QLatin1Char(' '));
                if (line == QLatin1String("ready")) {
                    ++readyCount;
                } else if (w.size() == 4 && w[0] == QLatin1String("saved") && w[2] == QLatin1String("in")) {
                    // "saved 3 in 0.125000" adds 0.125 to batches and to the times of batch 3.
                    run.batches.push_back(w[3].toDouble());
                    run.byBatch[w[1].toInt()].push_back(w[3].toDouble());
                } else if (w[0] == QLatin1String("split")) {
                    // The first two words are skipped; each word after them has the form
                    // name=seconds and adds one value under its name.
                    for (const QString& part : w.mid(2))
                        run.split[part.section(QLatin1Char('='), 0, 0)].push_back(part.section(QLatin1Char('='), 1).toDouble());
                } else if (line.startsWith(QLatin1String("total saved "))) {
                    run.stored += w.value(2).toLongLong() * kRows;
                    done[i] = true;
                    ++doneCount;
                    // The last total line stops the time, so the processes' detaching and exit are
                    // not part of wall.
                    if (doneCount == int(args.size()))
                        run.wall = double(clock.nsecsElapsed()) / 1e9;
                } else if (line.startsWith(QLatin1String("refused")) || line.startsWith(QLatin1String("error"))) {
                    problem = QStringLiteral("process %1: %2").arg(i).arg(line);
                }
            }
            check();
        });
        QObject::connect(raw, &QProcess::finished, &loop, [&, i, raw] {
            // Ending is normal once the total line was read. Before that it would leave doneCount
            // short and the loop waiting, so it becomes a problem with the process's error output
            // as its text.
            if (!done[i] && problem.isEmpty())
                problem = QStringLiteral("process %1 ended early: %2").arg(i).arg(QString::fromUtf8(raw->readAllStandardError()));
            check();
        });
        p->start(program, args[i]);
        procs.push_back(std::move(p));
    }
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] { problem = QStringLiteral("timed out"); loop.quit(); });
    // Ten minutes for both phases together, since the timer is started once and keeps running
    // across the release.
    timeout.start(600000);
    loop.exec();   // until all are ready
    if (problem.isEmpty()) {
        // Started before the first write, so wall includes the time it takes to reach the last
        // process.
        clock.start();
        for (auto& p : procs)
            p->write("go\n");
        loop.exec();   // until all are done
    }
    for (auto& p : procs) {
        if (!problem.isEmpty())
            p->kill();
        // Waited for in failed runs too, so the exception below is thrown after the processes were
        // killed and given up to 30 s to end.
        p->waitForFinished(30000);
    }
    if (!problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    return run;
}

double percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// Every animal of the run stored once: as many rows, keys and tags as animals, each on a
// stored farm.
void checkStoredOnce(const db::ConnectParams& p, long long expected)
{
    auto c = db::Connection::attach(p);
    // The four counts agree only if nothing is missing or doubled. With 2000 expected, one tag
    // stored in place of another gives 2000 rows and keys but 1999 tags. The left join keeps
    // animals without a stored farm in the first count, while count(f.id) passes over their nulls.
    db::Cursor cur = c->select(QStringLiteral(
        "select count(*), count(distinct a.id), count(distinct a.tag), count(f.id) "
        "from animal a left join fazenda f on f.id = a.fazenda"));
    // An aggregate without GROUP BY returns exactly one row, even on an empty table, so the result
    // of fetch() needs no test.
    cur.fetch();
    for (int col = 0; col < 4; ++col)
        if (cur.row().asInt64(col) != expected)
            throw std::runtime_error(QStringLiteral("server_load: %1 animals expected, the database holds %2 rows, "
                                                    "%3 keys, %4 tags, %5 on a stored farm")
                                         .arg(expected)
                                         .arg(cur.row().asInt64(0))
                                         .arg(cur.row().asInt64(1))
                                         .arg(cur.row().asInt64(2))
                                         .arg(cur.row().asInt64(3))
                                         .toStdString());
    cur.close();
}

#ifdef QUORVEL_OPERATOR
// ---- the chaos run: the operators at work while the server is killed and started again.

struct Attempt {
    // Index of the operator in the argument list, not a number it printed.
    int op = 0;
    qint64 from = 0, to = 0;   // ms since the epoch
    // The last word of the operator's "attempt" line, kept as printed and used as a key when the
    // presses are counted by outcome.
    QString outcome;
};

// What runWithKills saw from outside: the operators' own claims and the times of the outages.
// serverLoadChaos compares the claims with the database afterwards.
struct ChaosRun {
    double wall = 0;
    std::vector<Attempt> attempts;
    std::vector<std::set<int>> told;   // by operator: the batches it was told are stored
    // -1 until the operator's total line is read, which is how its end before the last batch is
    // recognised.
    std::vector<int> totals;           // by operator: "total saved"
    // Each kill, the server's start again, and the first attachment it accepted after it.
    struct Outage {
        // In ms since the epoch, like the attempts. If no attachment was accepted, accepted holds
        // the same time as started.
        qint64 killed = 0, started = 0, accepted = 0;
    };
    std::vector<Outage> outages;
    int lostWhileTyping = 0;   // batches typed again: the farm lookups of a paste met the loss
    QStringList problems;
    std::vector<QStringList> lines;   // by operator, what it printed
};

constexpr int kChaosKills = 3;
// From the kill to the call that starts the server again; the real outage is longer by the start
// itself and the wait for an attachment.
constexpr int kOutageMs = 1500;

// The operators print their attempts on the system clock, so the outages are stamped with the same
// one. An elapsed timer of this process could not be compared with their times.
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The time of one attachment on the quiet server: the median of a few.
qint64 quietAttachMs(const db::ConnectParams& p)
{
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        // The returned connection is dropped at the end of the statement, so the time covers
        // letting it go as well as attaching.
        db::Connection::attach(p);
        ms.push_back(double(t.elapsed()));
    }
    // The median keeps one slow attachment from stretching the window in which a press counts as
    // part of an outage.
    return qint64(medianOf(ms));
}

// Attaches until the server takes the attachment; the moment it did (0 if it did not), and
// why the first try was turned away.
std::pair<qint64, QString> firstAccepted(const db::ConnectParams& p)
{
    QString refused;
    // The timer is still invalid at the first test, so at least one try is made, and the 60 s
    // count from there with 10 ms between tries. A DbError means another try; other exceptions
    // pass through to the caller.
    for (QElapsedTimer t; !t.isValid() || t.elapsed() < 60000; QThread::msleep(10)) {
        if (!t.isValid())
            t.start();
        try {
            db::Connection::attach(p);
            return {nowMs(), refused};
        } catch (const db::DbError& e) {
            if (refused.isEmpty())
                refused = QString::fromUtf8(e.what()).simplified();
        }
    }
    return {0, refused};
}

// Starts the operators (each presses Salvar again after a lost connection), releases them
// together, and kills the server when 15 %, 45 % and 75 % of the batches were told stored,
// starting it again kOutageMs later.
ChaosRun runWithKills(PrivateServer& server, const db::ConnectParams& params, const std::vector<QStringList>& args,
                      int batchesInAll)
{
    ChaosRun run;
    run.told.resize(args.size());
    run.lines.resize(args.size());
    run.totals.assign(args.size(), -1);
    std::vector<std::unique_ptr<QProcess>> procs;
    std::vector<QByteArray> pending(args.size());
    int readyCount = 0, doneCount = 0, toldCount = 0, kills = 0;
    // down is true from a kill until the restart has been dealt with. It holds back the next kill
    // and makes the wait near the end of this function last until the server was started again.
    bool down = false, released = false;
    QElapsedTimer clock;
    QEventLoop loop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVEL_OPERATOR_PERSIST"), QStringLiteral("1"));
    const auto maybeKill = [&] {
        // The threshold is 15, 45 and 75 % as kills goes from 0 to 2. Of 500 batches that is 75,
        // 225 and 375; of 50 it is 7, 22 and 37 after the integer division. A threshold passed
        // while the server is down takes effect at the next "saved" line after the restart.
        if (down || kills >= kChaosKills || toldCount < batchesInAll * (15 + 30 * kills) / 100)
            return;
        down = true;
        ++kills;
        const qint64 at = nowMs();
        ::kill(pid_t(server.pid()), SIGKILL);
        // The time of the kill is captured by value, because this call has returned long before
        // the timer fires. The other captures refer to locals of runWithKills, which stays in its
        // loops until down is false.
        QTimer::singleShot(kOutageMs, &loop, [&, at] {
            if (!server.start())
                run.problems << QStringLiteral("the server did not start again: %1").arg(server.output().trimmed());
            const qint64 started = nowMs();
            // This blocks the event loop for up to 60 s. The operators go on meanwhile, and what
            // they print is read once the handler returns.
            const auto [accepted, refused] = firstAccepted(params);
            if (accepted == 0)
                run.problems << QStringLiteral("the server took no attachment after its start");
            if (!refused.isEmpty())
                std::printf("# server_load chaos: after a start, attachments were turned away for %.2fs: %s\n",
                            double(nowMs() - started) / 1000.0, qPrintable(refused.left(200)));
            run.outages.push_back({at, started, accepted ? accepted : started});
            // Cleared last, after the outage is recorded, since maybeKill and the final wait both
            // go by it.
            down = false;
        });
    };
    for (size_t i = 0; i < args.size(); ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        QProcess* raw = p.get();
        QObject::connect(raw, &QProcess::readyReadStandardOutput, &loop, [&, i, raw] {
            pending[i] += raw->readAllStandardOutput();
            for (qsizetype nl; (nl = pending[i].indexOf('\n')) >= 0;) {
                const QString line = QString::fromUtf8(pending[i].left(nl)).trimmed();
                pending[i].remove(0, nl + 1);
                const QStringList w = line.split(QLatin1Char(' '));
                // Kept whether or not the line is understood below, for the extract printed when
                // the operator does not finish.
                run.lines[i] << line;
                if (line == QLatin1String("ready")) {
                    if (++readyCount == int(args.size()))
                        loop.quit();
                } else if (w[0] == QLatin1String("attempt") && w.size() == 5) {
                    // Five words: "attempt", one that is not used here, the start, the end and the
                    // outcome. The operator is taken from the process the line came from.
                    run.attempts.push_back({int(i), w[2].toLongLong(), w[3].toLongLong(), w[4]});
                } else if (line.startsWith(QLatin1String("lost while typing "))) {
                    ++run.lostWhileTyping;
                } else if (w[0] == QLatin1String("saved") && w.size() == 4) {
                    // told is a set, so a batch reported again changes nothing there, while
                    // toldCount counts lines. Kills are triggered from here, which ties them to
                    // the progress of the work and not to time.
                    run.told[i].insert(w[1].toInt());
                    ++toldCount;
                    maybeKill();
                } else if (line.startsWith(QLatin1String("total saved "))) {
                    run.totals[i] = w.value(2).toInt();
                    if (++doneCount == int(args.size())) {
                        run.wall = double(clock.nsecsElapsed()) / 1e9;
                        loop.quit();
                    }
                } else if (w[0] == QLatin1String("refused") || w[0] == QLatin1String("error")) {
                    // Unlike in runAtOnce, this does not end the loop: the other operators go on,
                    // and the problem makes the run fail at the end.
                    run.problems << QStringLiteral("operator %1: %2").arg(i).arg(line);
                }
            }
        });
        QObject::connect(raw, &QProcess::finished, &loop, [&, i] {
            // An operator that ends without a total still counts as done, or the loop would wait
            // for it until the timeout.
            if (run.totals[i] < 0) {
                run.problems << QStringLiteral("operator %1 ended before its last batch").arg(i);
                if (++doneCount == int(args.size()))
                    loop.quit();
            }
        });
        p->start(QStringLiteral(QUORVEL_OPERATOR), args[i]);
        procs.push_back(std::move(p));
    }
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        run.problems << QStringLiteral("timed out");
        loop.quit();
    });
    // Fifteen minutes for both phases together; the restarts and repeated presses fall within it.
    timeout.start(900000);
    loop.exec();   // until all are ready
    // The first loop also ends on the timeout or when all operators have ended early, so readiness
    // is tested again before the release.
    if (run.problems.isEmpty() && readyCount == int(args.size())) {
        released = true;
        clock.start();
        for (auto& p : procs)
            p->write("go\n");
        loop.exec();   // until all are done
    }
    // A restart still to come is waited for, so the server is up for the checks.
    while (down)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (auto& p : procs) {
        if (!run.problems.isEmpty() || !released)
            p->kill();
        p->waitForFinished(30000);
    }
    // Any entry in problems fails the run, so one that met fewer outages than planned cannot pass.
    if (kills < kChaosKills)
        run.problems << QStringLiteral("only %1 of %2 kills fell within the run").arg(kills).arg(kChaosKills);
    return run;
}

// Runs the operators through the kills, then judges the result twice over: by the rows in the
// database against what each operator was told, and by the duration of the Salvar presses that did
// not touch an outage. It prints the figures first and throws if any condition failed.
void serverLoadChaos(PrivateServer& server, const db::ConnectParams& p, int operators,
                     const std::vector<QStringList>& args)
{
    const int batchesInAll = operators * kBatches;
    // Measured before the operators are started, while nothing else loads the server.
    const qint64 attachMs = quietAttachMs(p);
    ChaosRun r = runWithKills(server, p, args, batchesInAll);

    // What the database holds, batch by batch: operator w's batch b has the tags
    // (w+1)*100000 + b*kRows and the kRows after.
    std::map<std::pair<int, int>, int> rows;
    long long tagsTwice = 0;
    {
        auto conn = db::Connection::attach(p);
        db::Cursor cur = conn->select(QStringLiteral("select cast(tag as bigint), count(*) from animal group by tag"));
        while (cur.fetch()) {
            const qint64 tag = cur.row().asInt64(0);
            const qint64 n = cur.row().asInt64(1);
            tagsTwice += n > 1 ? 1 : 0;
            // Undoes the numbering of the tags: 300085 gives operator 300085 / 100000 - 1 = 2 and
            // batch 85 / 40 = 2. Rows with a repeated tag are added in full, so a doubled row
            // pushes its batch above kRows.
            rows[{int(tag / 100000 - 1), int(tag % 100000 / kRows)}] += int(n);
        }
        cur.close();
    }
    // A batch with kRows rows is whole, one with none is absent, and any other number, above kRows
    // too, is partial. One tag doubled and another lost still makes kRows rows; tagsTwice catches
    // that case.
    int whole = 0, absent = 0, partial = 0, mismatched = 0, unfinished = 0;
    for (int w = 0; w < operators; ++w) {
        if (r.totals[size_t(w)] != kBatches)
            ++unfinished;
        for (int b = 0; b < kBatches; ++b) {
            const auto it = rows.find({w, b});
            const int n = it == rows.end() ? 0 : it->second;
            (n == kRows ? whole : n == 0 ? absent : partial)++;
            // Wrong in either direction: whole but not told, or told but not whole. A partial
            // batch that was not told is no mismatch and shows up under partial alone.
            if ((n == kRows) != (r.told[size_t(w)].count(b) == 1))
                ++mismatched;
        }
    }

    // An outage lasts from the kill until the server accepts attachments again, plus the time
    // one attachment takes on the quiet server: a Salvar that began by then met the outage
    // (the server away, or the operators' reattachments right after it). One that began
    // later is outside, however long it took, and so is one that ended before the kill.
    std::map<QString, int> outcomes;
    std::vector<double> outside;
    std::map<QString, std::vector<double>> outsideByOutcome;
    std::vector<double> soonAfter, later;   // outside: began within 2 s of an outage's end, or after
    std::vector<std::pair<double, QString>> slowest;
    for (const Attempt& a : r.attempts) {
        ++outcomes[a.outcome];
        // Two intervals overlap, ends included. With a kill at 10000, acceptance at 11800 and
        // attachMs = 20, a press from 11820 is inside and one from 11821 outside; a press ending
        // at 9999 is outside and one ending at 10000 inside.
        const bool during = std::any_of(r.outages.begin(), r.outages.end(), [&](const ChaosRun::Outage& o) {
            return a.from <= o.accepted + attachMs && a.to >= o.killed;
        });
        if (during)
            continue;
        const double s = double(a.to - a.from) / 1000.0;
        outside.push_back(s);
        outsideByOutcome[a.outcome].push_back(s);
        // Stays -1 for a press before the first outage ended. The outages are in order of time, so
        // the last match in the loop is the most recent one.
        qint64 sinceEnd = -1;
        for (const ChaosRun::Outage& o : r.outages)
            if (a.from > o.accepted + attachMs)
                sinceEnd = a.from - o.accepted - attachMs;
        (sinceEnd >= 0 && sinceEnd < 2000 ? soonAfter : later).push_back(s);
        slowest.emplace_back(s, QStringLiteral("op%1 %2 %3s after an outage").arg(a.op).arg(a.outcome).arg(
                                    sinceEnd < 0 ? QStringLiteral("-") : QString::number(double(sinceEnd) / 1000.0, 'f', 2)));
    }
    QStringList outageText, outcomeText;
    for (const ChaosRun::Outage& o : r.outages)
        outageText << QStringLiteral("%1s+%2s").arg(double(o.started - o.killed) / 1000.0, 0, 'f', 1)
                          .arg(double(o.accepted - o.started) / 1000.0, 0, 'f', 2);
    for (const auto& [o, n] : outcomes)
        outcomeText << QStringLiteral("%1=%2").arg(o).arg(n);
    outcomeText << QStringLiteral("pastes lost and typed again=%1").arg(r.lostWhileTyping);
    const double p95 = percentile(outside, 0.95);
    // Requiring all batches to be whole also rules out absent ones. The time limit is 1 s for the
    // 95th percentile of the presses outside the outages.
    const bool ok = r.problems.isEmpty() && partial == 0 && mismatched == 0 && unfinished == 0 && tagsTwice == 0
        && whole == batchesInAll && p95 <= 1.0;
    for (const QString& problem : r.problems)
        std::printf("# server_load chaos: %s\n", qPrintable(problem));
    // The last words of an operator that did not finish, for finding out why.
    for (size_t w = 0; w < r.lines.size() && !ok; ++w) {
        if (r.totals[w] == kBatches)
            continue;
        // Finds the first "refused" line, or the end of the output if there is none.
        qsizetype at = 0;
        while (at < r.lines[w].size() && !r.lines[w][at].startsWith(QLatin1String("refused")))
            ++at;
        // Up to 12 lines starting 10 before that point: for a refusal at index 30 these are 20 to
        // 31, and without a refusal the last 10 lines.
        for (const QString& line : r.lines[w].mid(std::max<qsizetype>(0, at - 10), 12))
            std::printf("#   operator %zu: %s\n", w, qPrintable(line));
    }
    std::printf("# server_load chaos: %d operators x %d batches of %d, %d kills (outages %s), %.2fs in all\n", operators,
                kBatches, kRows, int(r.outages.size()), qPrintable(outageText.join(QLatin1Char(' '))), r.wall);
    std::printf("# server_load chaos: batches whole=%d absent=%d partial=%d; told stored but absent, or stored but not "
                "told: %d; tags stored twice: %lld; operators unfinished: %d\n",
                whole, absent, partial, mismatched, tagsTwice, unfinished);
    std::printf("# server_load chaos: Salvar presses %zu (%s); outside the outages %zu: p50=%.3fs p95=%.3fs max=%.3fs\n",
                r.attempts.size(), qPrintable(outcomeText.join(QLatin1Char(' '))), outside.size(),
                percentile(outside, 0.5), p95, outside.empty() ? 0.0 : *std::max_element(outside.begin(), outside.end()));
    // Where the tail comes from.
    std::printf("# server_load chaos: an outage ends %lld ms (one quiet attachment) after the server's first accepted "
                "attachment\n", attachMs);
    const auto spread = [](const char* what, const std::vector<double>& v) {
        // An empty group has no maximum to read, so it is left out.
        if (v.empty())
            return;
        std::printf("#   outside, %s: n=%zu p50=%.3fs p95=%.3fs max=%.3fs\n", what, v.size(), percentile(v, 0.5),
                    percentile(v, 0.95), *std::max_element(v.begin(), v.end()));
    };
    for (const auto& [o, v] : outsideByOutcome)
        spread(qPrintable(QStringLiteral("told %1").arg(o)), v);
    spread("begun within 2 s after an outage", soonAfter);
    spread("begun later, or before the first kill", later);
    int buckets[5] = {};
    // The upper bounds are exclusive: 0.25 s falls in the second bucket and 2 s in the last.
    for (double s : outside)
        ++buckets[s < 0.25 ? 0 : s < 0.5 ? 1 : s < 1.0 ? 2 : s < 2.0 ? 3 : 4];
    std::printf("#   outside, seconds: <0.25 %d, <0.5 %d, <1 %d, <2 %d, >=2 %d\n", buckets[0], buckets[1], buckets[2],
                buckets[3], buckets[4]);
    std::sort(slowest.begin(), slowest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < std::min<size_t>(5, slowest.size()); ++i)
        std::printf("#   slowest outside: %.3fs %s\n", slowest[i].first, qPrintable(slowest[i].second));
    std::printf("server_load_chaos operators=%d kills=%d whole=%d partial=%d mismatched=%d twice=%lld unfinished=%d "
                "salvar_p95_outside=%.3fs %s\n",
                operators, int(r.outages.size()), whole, partial, mismatched, tagsTwice, unfinished, p95,
                ok ? "PASS" : "FAIL");
    // Flushed before the throw, so the figures are written out whatever the caller does with the
    // exception.
    std::fflush(stdout);
    if (!ok)
        throw std::runtime_error("server_load --chaos: a batch was lost, split or stored twice, an operator did not "
                                 "finish, or Salvar was too slow outside the outages");
}
#endif

} // namespace

// The bare side of the comparison: a process that inserts its batches through the Firebird
// interface and prints the same "ready", "saved" and "total saved" lines as the operator, so
// runAtOnce can read both alike. Returns 2 for a wrong number of arguments and 1 after a database
// error.
int insertChild(int argc, char** argv)
{
    using namespace Firebird;
    // Program, mode word, database, batches, rows, farm and first tag, in the order argsFor builds
    // them.
    if (argc != 7)
        return 2;
    const QByteArray database = argv[2];
    const int batches = std::atoi(argv[3]), rows = std::atoi(argv[4]);
    const ISC_LONG farm = std::atoi(argv[5]);
    const long long firstTag = std::atoll(argv[6]);
    IMaster* master = fb_get_master_interface();
    // Turns an error status into an FbException, so the calls below need no check of their own and
    // all end in the one catch.
    ThrowStatusWrapper st(master->getStatus());
    try {
        IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, qgetenv("ISC_USER").constData());
        dpb->insertString(&st, isc_dpb_password, qgetenv("ISC_PASSWORD").constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        IProvider* prov = master->getDispatcher();
        IAttachment* att = prov->attachDatabase(&st, database.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        prov->release();
        dpb->dispose();
        IXpbBuilder* tpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        for (unsigned char tag : {isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait, isc_tpb_write})
            tpb->insertTag(&st, tag);
        // Preparing needs a transaction, but the statement belongs to the attachment. This one can
        // therefore be committed at once and the statement executed in each batch's own
        // transaction.
        ITransaction* prep = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
        IStatement* ins = att->prepare(&st, prep, 0,
                                       "insert into animal (id, tag, fazenda) values (gen_id(gen_animal, 1), ?, ?)", 3,
                                       IStatement::PREPARE_PREFETCH_METADATA);
        prep->commit(&st);
        IMessageMetadata* in = ins->getInputMetadata(&st);
        // One message buffer serves all the rows. Filling it with zeros also sets both null
        // indicators to "not null", and they are not touched again.
        std::vector<unsigned char> buf(in->getMessageLength(&st), 0);
        const unsigned tagAt = in->getOffset(&st, 0), farmAt = in->getOffset(&st, 1);
        // The farm is the same for all rows of this process, so it is written once; the loop
        // changes just the tag.
        std::memcpy(&buf[farmAt], &farm, sizeof farm);
        // Said after attaching and preparing, which keeps both out of the measured time. The flush
        // is needed because output to a pipe is buffered, and the parent would wait for a line
        // still held here.
        std::puts("ready");
        std::fflush(stdout);
        std::string line;
        // Blocks until the parent releases the processes; the text of the line is not looked at.
        std::getline(std::cin, line);
        QElapsedTimer t;
        for (int b = 0; b < batches; ++b) {
            t.start();
            ITransaction* tra = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
            for (int r = 0; r < rows; ++r) {
                // Tags run on from batch to batch: with firstTag 300000 and 40 rows, row 5 of
                // batch 2 gets 300000 + 80 + 5 = 300085.
                const QByteArray tag = QByteArray::number(firstTag + qint64(b) * rows + r);
                const unsigned short len = static_cast<unsigned short>(tag.size());
                // A VARCHAR in a message is a two-byte length followed by the characters, without
                // a terminator. What a longer earlier tag left behind the length is ignored.
                std::memcpy(&buf[tagAt], &len, sizeof len);
                std::memcpy(&buf[tagAt + sizeof len], tag.constData(), len);
                ins->execute(&st, tra, in, buf.data(), nullptr, nullptr);
            }
            tra->commit(&st);
            // Printed after the commit returned, so a "saved" line means the batch is stored and
            // its time includes the commit.
            std::printf("saved %d in %.6f\n", b, double(t.nsecsElapsed()) / 1e9);
            std::fflush(stdout);
        }
        std::printf("total saved %d\n", batches);
        std::fflush(stdout);
        in->release();
        ins->free(&st);
        tpb->dispose();
        att->detach(&st);
    } catch (const FbException& e) {
        char text[512];
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        // A line that starts with "error" makes runAtOnce stop the whole run and show this text.
        std::printf("error: %s\n", text);
        return 1;
    }
    st.dispose();
    return 0;
}

// Starts the private server, then either does one chaos run or alternates operator runs and bare
// runs, each on a new database, and reports the median wall times with percentiles over all
// batches. If the server does not start, it prints the reason and returns without a result.
void serverLoad(Context& c, const QString& workDir)
{
#ifndef QUORVEL_OPERATOR
    std::printf("# server_load skipped: built without the tests' headless operator\n");
    return;
#else
    // A count given in the options wins over both defaults, quick or not.
    const int operators = c.opt.operators > 0 ? c.opt.operators : (c.opt.quick ? 5 : 50);
    const int runs = c.opt.quick ? 1 : 3;
    PrivateServer server(workDir + QStringLiteral("/fbserver"), c.opt.serverPort);
    if (!server.start()) {
        std::printf("# server_load skipped: no private server on port %d: %s\n", c.opt.serverPort,
                    qPrintable(server.output().trimmed()));
        return;
    }
    const long long animals = (long long)operators * kBatches * kRows;
    int made = 0;
    const bool chaos = c.opt.chaos;
    // A fresh database for each run, with the farms and no animal.
    const auto freshDatabase = [&] {
        // A copy of the caller's parameters in which just the database changes. The counter in the
        // file name gives each run a file of its own, so checkStoredOnce sees no rows of an
        // earlier run.
        db::ConnectParams p = c.params;
        p.database = server.database(workDir + QStringLiteral("/server-load-%1.fdb").arg(made++));
        createDatabase(p);
        seed(p, kFarms, kFarms, 0);
        // Done after seeding and committed before the operators attach, so the whole run works
        // without the index, for the operators and the bare processes alike.
        if (c.opt.noTagIndex) {
            auto conn = db::Connection::attach(p);
            auto tx = conn->startTransaction();
            conn->execute(QStringLiteral("alter index ix_animal_tag inactive"), {}, *tx);
            tx->commit();
        }
        return p;
    };
    // Operator w stores tags from (w+1)*100000 on, on farm w % kFarms + 1.
    const auto argsFor = [&](const QString& database, bool app) {
        std::vector<QStringList> args;
        // Operator 12 gets farm 12 % 10 + 1 = 3 and tags from 1300000. With more than 10 operators
        // several share a farm, but their tags stay apart.
        for (int w = 0; w < operators; ++w) {
            QStringList a{QString::number(kBatches), QString::number(kRows), QString::number(w % kFarms + 1),
                          QString::number((w + 1) * 100000LL)};
            // The two prepends put the mode word first and the database second, ahead of the
            // numbers; the last word is added for the operator alone, as insertChild accepts an
            // exact number of arguments.
            a.prepend(database);
            a.prepend(app ? QStringLiteral("batch") : QStringLiteral("--insert-child"));
            if (app)
                a.append(QStringLiteral("paste"));
            args.push_back(a);
        }
        return args;
    };
    if (chaos) {
        const db::ConnectParams p = freshDatabase();
        serverLoadChaos(server, p, operators, argsFor(p.database, true));
        return;
    }
    std::vector<Run> appRuns, baseRuns;
    const auto one = [&](bool app) {
        const db::ConnectParams p = freshDatabase();
        // The bare side is this same program started again with --insert-child as its first
        // argument.
        Run r = runAtOnce(app ? QStringLiteral(QUORVEL_OPERATOR) : QCoreApplication::applicationFilePath(),
                          argsFor(p.database, app));
        // First what the processes claim, then what the database holds: the claims could be
        // complete while rows are missing, and the reverse.
        if (r.stored != animals || r.batches.size() != size_t(operators) * kBatches)
            throw std::runtime_error("server_load: a process stored fewer batches than it was given");
        checkStoredOnce(p, animals);
        std::printf("# server_load %s run: %.2fs, %.0f animals/s, batch p50=%.3fs p95=%.3fs mean=%.3fs\n", app ? "app" : "base",
                    r.wall, double(animals) / r.wall, percentile(r.batches, 0.5), percentile(r.batches, 0.95),
                    std::accumulate(r.batches.begin(), r.batches.end(), 0.0) / double(r.batches.size()));
        std::fflush(stdout);
        // Set QUORVEL_OPERATOR_SPLIT to see where a Salvar's time goes.
        for (const auto& [part, v] : r.split)
            std::printf("#   salvar %s: p50=%.3fs p95=%.3fs mean=%.3fs\n", qPrintable(part), percentile(v, 0.5),
                        percentile(v, 0.95), std::accumulate(v.begin(), v.end(), 0.0) / double(v.size()));
        if (!r.split.empty())
            for (const auto& [n, v] : r.byBatch)
                std::printf("#   batch %d: p50=%.3fs p95=%.3fs max=%.3fs\n", n, percentile(v, 0.5), percentile(v, 0.95),
                            *std::max_element(v.begin(), v.end()));
        (app ? appRuns : baseRuns).push_back(std::move(r));
    };
    // The side that goes first changes with each round: app then base, base then app, and so on.
    // This keeps a drift of the machine from weighing on the same side each time.
    for (int i = 0; i < runs; ++i) {
        one(i % 2 == 0);
        one(i % 2 != 0);
    }
    // The run of median wall time, and every batch of every run for the percentiles.
    const auto summary = [&](const std::vector<Run>& rs, double& wall, double& lo, double& hi, std::vector<double>& all) {
        std::vector<double> walls;
        for (const Run& r : rs) {
            walls.push_back(r.wall);
            all.insert(all.end(), r.batches.begin(), r.batches.end());
        }
        // For 20000 animals and walls of 4, 5 and 8 s the median is 5 s, or 4000 animals/s. lo
        // comes from the slowest run, 2500, and hi from the fastest, 5000.
        wall = medianOf(walls);
        lo = double(animals) / *std::max_element(walls.begin(), walls.end());
        hi = double(animals) / *std::min_element(walls.begin(), walls.end());
    };
    double appWall, appLo, appHi, baseWall, baseLo, baseHi;
    std::vector<double> appBatches, baseBatches;
    summary(appRuns, appWall, appLo, appHi, appBatches);
    summary(baseRuns, baseWall, baseLo, baseHi, baseBatches);
    // arg() fills the lowest-numbered marker left, so the calls below go by number and not by
    // position: %13 stands first in the text but takes the last value, which is empty unless the
    // tag index was switched off.
    const QByteArray extra = QStringLiteral("%13 operators=%1 runs=%2 stored_per_s=%3 (%4..%5) salvar_p50=%6s salvar_p95=%7s"
                                            " base_stored_per_s=%8 (%9..%10) base_batch_p50=%11s base_batch_p95=%12s")
                                 .arg(operators)
                                 .arg(runs)
                                 .arg(double(animals) / appWall, 0, 'f', 0)
                                 .arg(appLo, 0, 'f', 0)
                                 .arg(appHi, 0, 'f', 0)
                                 .arg(percentile(appBatches, 0.5), 0, 'f', 3)
                                 .arg(percentile(appBatches, 0.95), 0, 'f', 3)
                                 .arg(double(animals) / baseWall, 0, 'f', 0)
                                 .arg(baseLo, 0, 'f', 0)
                                 .arg(baseHi, 0, 'f', 0)
                                 .arg(percentile(baseBatches, 0.5), 0, 'f', 3)
                                 .arg(percentile(baseBatches, 0.95), 0, 'f', 3)
                                 .arg(c.opt.noTagIndex ? QStringLiteral(" tag_index=inactive") : QString())
                                 .toUtf8();
    report("server_load", animals, appWall, baseWall, extra.constData());
#endif
}

} // namespace bench
