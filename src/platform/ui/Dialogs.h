// The one way application code talks to the user in a box: notices, confirmations and the
// default error dialog. The application installs message boxes; tests install a script.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace ui {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Caption "Aviso", information icon, OK.
    virtual void notice(const QString& text) = 0;
    // Caption "Aviso", question icon, Yes and No, No the default button; true for Yes.
    virtual bool confirm(const QString& text) = 0;
    // As confirm, with Yes the default button: for an offer that loses nothing when taken.
    virtual bool propose(const QString& text) { return confirm(text); }
    // Caption "Aviso", question icon, one button per answer in this order, `byDefault` the
    // default button and Escape's; answers the index of the one pressed. Without boxes of
    // its own, a Dialogs asks confirm: Yes is answer 0, No is answer 1.
    virtual int choose(const QString& text, const QStringList& answers, int byDefault)
    {
        (void)answers;
        (void)byDefault;
        return confirm(text) ? 0 : 1;
    }
    // The default error dialog for an error that left an event handler.
    virtual void error(const QString& text) = 0;

    static Dialogs& current();
    // Installs d (not owned); nullptr restores the message boxes.
    static void install(Dialogs* d);
};

// Message boxes parented to the active window.
class MessageBoxDialogs : public Dialogs {
public:
    void notice(const QString& text) override;
    bool confirm(const QString& text) override;
    bool propose(const QString& text) override;
    int choose(const QString& text, const QStringList& answers, int byDefault) override;
    void error(const QString& text) override;
};

// Runs an event handler: Abort ends it silently, any other error reaches the default error
// dialog. Exceptions never cross Qt's event loop.
void guarded(const std::function<void()>& handler);

// The text shown for an error.
QString errorText(const std::exception& e);

} // namespace ui
