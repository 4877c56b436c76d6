/*
 * Builds the main window and routes its menu entries to the registries, the reports and the
 * database tools. The constructor creates the actions and connects them to handlers that run
 * inside ui::guarded. The report entries meet in CarregarRelatorio, which chooses the holder and
 * prints; the copy and restore handlers settle on a file and leave the work and its messages to
 * the tools namespace. The constructor does not touch DmDados, so the window can be built before
 * the data module, but the farm and animal listings need it.
 */
#include "app/ViewPrincipal.h"
#include "app/DatabaseTools.h"
#include "data/UDados.h"
#include "ui/Dialogs.h"
#include "ui/KeyActions.h"
#include "ui/OpenModal.h"
#include "ui/WindowFont.h"
#include "reports/HerdReport.h"
#include "reports/ViewRelatorios.h"
#include "views/ViewAnimal.h"
#include "views/ViewFazenda.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QWidget>

// Set by createMainObjects, and null again when start-up fails or after the event loop has ended.
TFrmPrincipal* FrmPrincipal = nullptr;

TFrmPrincipal::TFrmPrincipal(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmPrincipal"));
    setWindowTitle(QStringLiteral("Quorvel"));
    setFont(ui::windowFont(11));

    // menuBar() creates the bar on its first call. The bar, its menus and their actions belong to
    // Qt's object tree under this window, so the member pointers are not deleted by hand.
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Alt+C, Alt+R and Alt+F open the menus; the underline shows only while Alt is held.
    Cadastro1 = MainMenu1->addMenu(QStringLiteral("&Cadastro"));
    Cadastro1->setObjectName(QStringLiteral("Cadastro1"));
    Fazenda1 = Cadastro1->addAction(QStringLiteral("Fazenda"));
    Fazenda1->setObjectName(QStringLiteral("Fazenda1"));
    Animal1 = Cadastro1->addAction(QStringLiteral("Animal"));
    Animal1->setObjectName(QStringLiteral("Animal1"));
    Relatrio1 = MainMenu1->addMenu(QStringLiteral("&Relatórios"));
    Relatrio1->setObjectName(QStringLiteral("Relatrio1"));
    Fazenda2 = Relatrio1->addAction(QStringLiteral("Fazendas"));
    Fazenda2->setObjectName(QStringLiteral("Fazenda2"));
    Animais1 = Relatrio1->addAction(QStringLiteral("Animais"));
    Animais1->setObjectName(QStringLiteral("Animais1"));
    AnimaisPorFazenda1 = Relatrio1->addAction(QStringLiteral("Animais por fazenda"));
    AnimaisPorFazenda1->setObjectName(QStringLiteral("AnimaisPorFazenda1"));
    ResumoPorFazenda1 = Relatrio1->addAction(QStringLiteral("Resumo por fazenda"));
    ResumoPorFazenda1->setObjectName(QStringLiteral("ResumoPorFazenda1"));
    Ferramentas1 = MainMenu1->addMenu(QStringLiteral("&Ferramentas"));
    Ferramentas1->setObjectName(QStringLiteral("Ferramentas1"));
    CopiaSeguranca1 = Ferramentas1->addAction(QStringLiteral("Cópia de segurança…"));
    CopiaSeguranca1->setObjectName(QStringLiteral("CopiaSeguranca1"));
    RestaurarCopia1 = Ferramentas1->addAction(QStringLiteral("Restaurar cópia…"));
    RestaurarCopia1->setObjectName(QStringLiteral("RestaurarCopia1"));
    VerificarBanco1 = Ferramentas1->addAction(QStringLiteral("Verificar banco de dados"));
    VerificarBanco1->setObjectName(QStringLiteral("VerificarBanco1"));

    // The connections use `this` as context, so they end with the window. Each lambda passes its
    // own action as the handler's Sender argument.
    connect(Fazenda1, &QAction::triggered, this, [this] { ui::guarded([&] { Fazenda1Click(Fazenda1); }); });
    connect(Animal1, &QAction::triggered, this, [this] { ui::guarded([&] { Animal1Click(Animal1); }); });
    connect(Fazenda2, &QAction::triggered, this, [this] { ui::guarded([&] { Fazenda2Click(Fazenda2); }); });
    connect(Animais1, &QAction::triggered, this, [this] { ui::guarded([&] { Animais1Click(Animais1); }); });
    // The two per-farm reports have no click method of their own; their actions call
    // CarregarRelatorio directly, under the same guard.
    connect(AnimaisPorFazenda1, &QAction::triggered, this,
            [this] { ui::guarded([&] { CarregarRelatorio(TRelatorio::rAnimaisPorFazenda); }); });
    connect(ResumoPorFazenda1, &QAction::triggered, this,
            [this] { ui::guarded([&] { CarregarRelatorio(TRelatorio::rResumoPorFazenda); }); });
    connect(CopiaSeguranca1, &QAction::triggered, this, [this] { ui::guarded([&] { CopiaSeguranca1Click(CopiaSeguranca1); }); });
    connect(RestaurarCopia1, &QAction::triggered, this, [this] { ui::guarded([&] { RestaurarCopia1Click(RestaurarCopia1); }); });
    connect(VerificarBanco1, &QAction::triggered, this, [this] { ui::guarded([&] { VerificarBanco1Click(VerificarBanco1); }); });

    // The window's keys: F10 reaches the menu bar, opening its first menu.
    auto* keys = new ui::KeyActions(this);
    // Activating the menu's action on the bar is what opens it, as a click on its title would.
    keys->add(QStringLiteral("Menu"), {QKeySequence(Qt::Key_F10)}, [] { return true; },
              [this] { MainMenu1->setActiveAction(Cadastro1->menuAction()); });

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setBackgroundRole(QPalette::Button);
    // A plain child widget does not paint its background role by itself; without this the Button
    // colour set above would not be filled in.
    client->setAutoFillBackground(true);
    setCentralWidget(client);
    lblCopia = new QLabel(this);
    lblCopia->setObjectName(QStringLiteral("lblCopia"));
    // The stretch of 1 gives the label the free width of the bar. As a normal widget it can be
    // covered by a temporary status bar message and shows again afterwards.
    statusBar()->addWidget(lblCopia, 1);
    statusBar()->setSizeGripEnabled(false);
    // The client area is 714 x 327 at 96 dpi; Qt scales it with the screen.
    resize(714, 327 + MainMenu1->sizeHint().height() + statusBar()->sizeHint().height());
}

void TFrmPrincipal::Fazenda1Click(QObject*)
{
    ui::openModal(FrmFazenda);
}

void TFrmPrincipal::Animal1Click(QObject*)
{
    ui::openModal(FrmAnimal);
}

void TFrmPrincipal::Fazenda2Click(QObject*)
{
    // Shares the reload and print path with the animal listing; the enum value selects the dataset
    // and the report.
    CarregarRelatorio(TRelatorio::rFazenda);
}

void TFrmPrincipal::Animais1Click(QObject*)
{
    CarregarRelatorio(TRelatorio::rAnimal);
}

void TFrmPrincipal::CarregarRelatorio(TRelatorio ARelatorio)
{
    // These two values take another holder and return early, because their reports do not depend
    // on the data module's datasets that the switch below reopens.
    if (ARelatorio == TRelatorio::rAnimaisPorFazenda || ARelatorio == TRelatorio::rResumoPorFazenda) {
        // The per-farm listings read the database themselves, in one snapshot.
        ui::holdWindow(FrmRelatoriosFazenda, [&](TFrmRelatoriosFazenda& holder) {
            (ARelatorio == TRelatorio::rAnimaisPorFazenda ? holder.ppRelAnimaisPorFazenda : holder.ppRelResumoPorFazenda)
                ->Print();
        });
        return;
    }
    // The report holder is never shown: the report's own preview is the window.
    ui::holdWindow(FrmRelatorios, [&](TFrmRelatorios& holder) {
        switch (ARelatorio) {
        case TRelatorio::rFazenda:
            // Closed and opened again right before printing, so the report does not run on a
            // dataset left open by earlier work. The global DmDados is read at each call, since a
            // restore replaces the object.
            DmDados->cdsFazenda->Close();
            DmDados->cdsFazenda->Open();
            holder.ppRelFazenda->Print();
            break;
        case TRelatorio::rAnimal:
            // The same reopening as for the farms, on the animals' dataset.
            DmDados->cdsAnimal->Close();
            DmDados->cdsAnimal->Open();
            holder.ppRelAnimal->Print();
            break;
        // Already handled by the early return. Naming them keeps the switch complete without a
        // default, so a compiler that checks enum switches can point out a newly added report.
        case TRelatorio::rAnimaisPorFazenda:
        case TRelatorio::rResumoPorFazenda:
            break;
        }
    });
}

void TFrmPrincipal::CopiaSeguranca1Click(QObject*)
{
    // The proposed name is worked out at the click, so it carries the current minute. The dialog
    // answers an empty string when the operator cancels, and then no backup is started.
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Cópia de segurança"),
                                                      tools::proposedBackupName(QDateTime::currentDateTime()),
                                                      QStringLiteral("Cópias de segurança do Firebird (*.fbk)"));
    if (!file.isEmpty())
        tools::backupTo(this, file);
}

void TFrmPrincipal::RestaurarCopia1Click(QObject*)
{
    // Asked first so that the operator does not choose a file for a restore that will be refused.
    // restoreFrom shows its notice and returns before it uses the empty path.
    if (tools::openDatabase().isRemote()) {
        tools::restoreFrom(this, QString());   // tells why not
        return;
    }
    // Only the folder of a proposed backup name is used, so the dialog opens where backups are
    // offered to be saved: Documents, or the home folder without one. The second filter admits
    // copies that have another extension.
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Restaurar cópia"),
                                                      QFileInfo(tools::proposedBackupName(QDateTime::currentDateTime())).absolutePath(),
                                                      QStringLiteral("Cópias de segurança do Firebird (*.fbk);;Todos os arquivos (*)"));
    // The returned bool is not needed here, because restoreFrom tells its outcome itself and
    // attaches the new data module.
    if (!file.isEmpty())
        tools::restoreFrom(this, file);
}

void TFrmPrincipal::VerificarBanco1Click(QObject*)
{
    // The window is passed as parent for the progress box; exceptions from the validation come
    // back through here to ui::guarded.
    tools::verifyDatabase(this);
}

void TFrmPrincipal::showCopyStatus(const QString& text)
{
    // Each status replaces the one before, so the label holds just the latest. runQuorvel connects
    // this slot to AutomaticCopies::status before the copies start.
    lblCopia->setText(text);
}
