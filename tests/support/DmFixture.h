// The data module on a fresh database, as start-up makes it, installed as DmDados for the
// lifetime of the fixture, with scripted dialogs.
#pragma once

#include <memory>

#include "ScriptedDialogs.h"
#include "TestDb.h"
#include "data/UDados.h"

class DmFixture {
public:
    explicit DmFixture(TestDb::Where where = TestDb::Where::Embedded)
        : db(where)
    {
        if (!db.isValid())
            return;
        module = std::make_unique<TDmDados>(db.params(), nullptr);
        DmDados = module.get();
    }
    ~DmFixture()
    {
        module.reset();
        DmDados = nullptr;
    }
    bool isValid() const { return bool(module); }

    // Runs SQL on the database through isql-fb; answers its output.
    QString isql(const QString& sql) const { return db.isql(sql); }
    QString scalar(const QString& sql) const { return db.scalar(sql); }

    ScriptedDialogs dialogs;
    TestDb db;
    std::unique_ptr<TDmDados> module;
};
