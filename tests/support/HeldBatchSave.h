// A headless operator's batch save caught in the middle, for the tests that cut one off: a
// batch of 3,000 animals of farm 1 (tags from 1000) whose first key, 11, another client holds
// in an uncommitted animal, so the save draws its keys and waits there. The database holds
// farm 1 and gen_animal at 10.
#pragma once

#include <memory>

#include "OperatorProcess.h"
#include "TestDb.h"

struct HeldBatchSave {
    std::unique_ptr<KeyHolder> holder;
    OperatorProcess op;

    explicit HeldBatchSave(const TestDb& db)
        : holder(std::make_unique<KeyHolder>(db, 11)),
          op({QStringLiteral("batch"), db.path(), QStringLiteral("1"), QStringLiteral("3000"), QStringLiteral("1"),
              QStringLiteral("1000")}),
          m_db(db)
    {
    }

    // Tells the operator to save and waits until its save has drawn keys; false, with the
    // operator's lines in op.lines(), when it never got there.
    [[nodiscard]] bool start()
    {
        if (!op.waitForLine(QStringLiteral("ready")))
            return false;
        op.go();
        if (!op.waitForLine(QStringLiteral("saving")))
            return false;
        m_db.waitForGenerator(QStringLiteral("gen_animal"), 10);
        return true;
    }

    // The holder ends: the engine lets the waiting save (or what is left of it) go on.
    void release() { holder.reset(); }

private:
    const TestDb& m_db;
};
