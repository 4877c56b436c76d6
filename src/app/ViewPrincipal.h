// The main window: a menu bar whose entries open the farm and animal registries, run the
// two reports and reach the tools that copy, restore and check the database; a status line
// tells how the last automatic copy went. It holds no data and sends no SQL.
#pragma once

#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;

enum class TRelatorio { rFazenda = 0, rAnimal = 1, rAnimaisPorFazenda = 2, rResumoPorFazenda = 3 };

class TFrmPrincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmPrincipal(QWidget* parent = nullptr);

    QMenuBar* MainMenu1;
    QMenu* Cadastro1;
    QAction* Fazenda1;
    QAction* Animal1;
    QMenu* Relatrio1;
    QAction* Fazenda2;
    QAction* Animais1;
    QAction* AnimaisPorFazenda1;   // after the two listings: the animals of each farm
    QAction* ResumoPorFazenda1;    // the head count of each farm, drawn to scale
    QMenu* Ferramentas1;
    QAction* CopiaSeguranca1;
    QAction* RestaurarCopia1;
    QAction* VerificarBanco1;
    QLabel* lblCopia;

    void Animais1Click(QObject* Sender);
    void Animal1Click(QObject* Sender);
    void Fazenda1Click(QObject* Sender);
    void Fazenda2Click(QObject* Sender);
    void CarregarRelatorio(TRelatorio ARelatorio);
    void CopiaSeguranca1Click(QObject* Sender);
    void RestaurarCopia1Click(QObject* Sender);
    void VerificarBanco1Click(QObject* Sender);

    // The status of the automatic copies, in the status line.
    void showCopyStatus(const QString& text);
};

extern TFrmPrincipal* FrmPrincipal;
