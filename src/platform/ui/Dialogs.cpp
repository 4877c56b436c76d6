/*
 * Routes notices, questions and errors through one replaceable object, and turns exceptions that
 * leave an event handler into a box. A handler runs inside guarded(), which has errorText() word
 * what was thrown and passes the result to whatever Dialogs::current() answers at that moment. The
 * built-in implementation opens modal message boxes, so its calls return only after the user has
 * answered. The installed object is a plain global pointer, shared by all callers without locking.
 */
#include "ui/Dialogs.h"
#include "dataset/Abort.h"
#include "db/DbError.h"
#include "db/ShutdownWatch.h"

#include <QApplication>
#include <ibase.h>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {
MessageBoxDialogs g_boxes;
Dialogs* g_current = nullptr;

// A modal dialog comes first, because a box parented to the window behind it could end up
// underneath. With no active window either, the result is null and the box has no parent.
QWidget* parentWindow()
{
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}
} // namespace

Dialogs& Dialogs::current()
{
    return g_current ? *g_current : g_boxes;
}

void Dialogs::install(Dialogs* d)
{
    // The pointer is kept as given, so another object, or nullptr, must be installed before d is
    // destroyed.
    g_current = d;
}

void MessageBoxDialogs::notice(const QString& text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Aviso"), text, QMessageBox::Ok, parentWindow());
    box.exec();
}

namespace {
bool ask(const QString& text, QMessageBox::StandardButton byDefault)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Aviso"), text,
                    QMessageBox::Yes | QMessageBox::No, parentWindow());
    box.setDefaultButton(byDefault);
    // Escape and closing the box give No, the one button with a rejecting role, so both count as
    // false whichever button is the default.
    return box.exec() == QMessageBox::Yes;
}
} // namespace

bool MessageBoxDialogs::confirm(const QString& text)
{
    // Enter on a question never runs what it guards.
    return ask(text, QMessageBox::No);
}

bool MessageBoxDialogs::propose(const QString& text)
{
    return ask(text, QMessageBox::Yes);
}

int MessageBoxDialogs::choose(const QString& text, const QStringList& answers, int byDefault)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Aviso"), text, QMessageBox::NoButton, parentWindow());
    QList<QAbstractButton*> buttons;
    for (const QString& a : answers)
        buttons << box.addButton(a, QMessageBox::ActionRole);
    // A byDefault outside the list, such as -1, leaves the default and Escape buttons to Qt.
    if (byDefault >= 0 && byDefault < buttons.size()) {
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons[byDefault]));
        box.setEscapeButton(buttons[byDefault]);
    }
    box.exec();
    // If none of the answers was clicked this is -1, and the caller gets byDefault back.
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen < 0 ? byDefault : int(chosen);
}

void MessageBoxDialogs::error(const QString& text)
{
    // The program is ending on a signal: the failures its shutdown causes are no news.
    if (db::ShutdownWatch::happened())
        return;
    // The first paragraph is the sentence for the operator, the rest the engine's detail.
    const qsizetype cut = text.indexOf(QLatin1String("\n\n"));
    // Without a blank line cut is -1, and left(-1) gives the whole text.
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text.left(cut), QMessageBox::Ok,
                    parentWindow());
    if (cut >= 0)
        box.setInformativeText(text.mid(cut + 2));
    box.exec();
}

QString errorText(const std::exception& e)
{
    const QString text = QString::fromUtf8(e.what());
    const auto* dbError = dynamic_cast<const db::DbError*>(&e);
    // The order of the tests matters: the last one takes any non-zero code, so the two specific
    // causes must be asked about first.
    if (dbError && dbError->isConnectionLost())
        return QStringLiteral("A conexão com o banco de dados foi perdida e a operação não foi concluída. O que foi "
                              "digitado continua na janela: o %1 se conecta de novo assim que o banco de dados "
                              "responder; tente outra vez em seguida.\n\n")
                   .arg(QApplication::applicationName())
            + text;
    if (dbError && dbError->isStorageFault())
        return QStringLiteral("O arquivo do banco de dados não pôde ser lido ou gravado (falta espaço no disco ou "
                              "permissão), e nada foi gravado. O que foi digitado continua na janela: tente outra "
                              "vez quando o problema for resolvido.\n\n")
            + text;
    if (dbError && dbError->code() != 0)
        return QStringLiteral("O banco de dados recusou a operação, que não foi concluída: confira o que foi "
                              "digitado e tente de novo.\n\n")
            + text;
    return text;
}

void guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const ds::EAbort&) {
        // silent by design
    } catch (const std::exception& e) {
        Dialogs::current().error(errorText(e));
    }
}

} // namespace ui
