// Dialogs for tests: every text is recorded, confirmations answer from a script (Yes when
// the script is empty), and the instance is installed for its lifetime.
#pragma once

#include <QQueue>
#include <QStringList>

#include "ui/Dialogs.h"

class ScriptedDialogs : public ui::Dialogs {
public:
    ScriptedDialogs() { ui::Dialogs::install(this); }
    ~ScriptedDialogs() override { ui::Dialogs::install(nullptr); }

    void notice(const QString& text) override { notices << text; all << text; }
    bool confirm(const QString& text) override
    {
        confirmations << text;
        all << text;
        return answers.isEmpty() ? true : answers.dequeue();
    }
    // Answers from `choices` when it holds one, else as confirm would (Yes 0, No 1).
    int choose(const QString& text, const QStringList& buttons, int) override
    {
        offered << buttons;
        if (!choices.isEmpty()) {
            confirmations << text;
            all << text;
            return choices.dequeue();
        }
        return confirm(text) ? 0 : 1;
    }
    void error(const QString& text) override { errors << text; all << text; }

    void clear() { notices.clear(); confirmations.clear(); errors.clear(); all.clear(); offered.clear(); }

    QStringList notices;
    QStringList confirmations;
    QStringList errors;
    QStringList all;
    QQueue<bool> answers;
    QQueue<int> choices;
    QList<QStringList> offered;   // the answers of each choice asked
};
