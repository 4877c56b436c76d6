#include "ui/Dialogs.h"
#include "dataset/Abort.h"
#include "db/DbError.h"

#include <QApplication>
#include <QMessageBox>

namespace ui {

namespace {
MessageBoxDialogs g_boxes;
Dialogs* g_current = nullptr;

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
    g_current = d;
}

void MessageBoxDialogs::notice(const QString& text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Aviso"), text, QMessageBox::Ok, parentWindow());
    box.exec();
}

bool MessageBoxDialogs::confirm(const QString& text, bool defaultNo)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Aviso"), text,
                    QMessageBox::Yes | QMessageBox::No, parentWindow());
    box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void MessageBoxDialogs::error(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok, parentWindow());
    box.exec();
}

QString errorText(const std::exception& e)
{
    const QString text = QString::fromUtf8(e.what());
    const auto* dbError = dynamic_cast<const db::DbError*>(&e);
    if (dbError && dbError->isConnectionLost())
        return QStringLiteral("A conexão com o banco de dados foi perdida. Nada do que estava sendo gravado foi "
                              "guardado. Feche o %1 e abra-o de novo quando o banco de dados estiver disponível.\n\n")
                   .arg(QApplication::applicationName())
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
