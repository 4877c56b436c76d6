// TFrmFazenda: the farm registry. Lists every stored farm, adds one (a name no stored farm
// has, a key from gen_fazenda), renames one, deletes one after confirmation, and serves as
// the farm picker of the animal registry (FarmPicker.h).
#pragma once

#include "views/ViewBase.h"

class DraftKeeper;
class QLabel;
struct TypedDraft;
namespace ui { class DBEdit; }

class TFrmFazenda : public TBase {
    Q_OBJECT
public:
    explicit TFrmFazenda(QWidget* parent = nullptr);

    QLabel* Label1;                            // "Id", over DBEdit1
    ui::DBEdit* DBEdit1;                       // the current farm's key, read-only
    QLabel* Label2;                            // "Nome", over DBEdit2
    ui::DBEdit* DBEdit2;                       // the current farm's name, upper case, at most 60
    ui::GridColumn* cxGrid1DBTableView1ID;     // browse grid: the farm's key
    ui::GridColumn* cxGrid1DBTableView1NOME;   // browse grid: the farm's name
    // The farm made current when the window is shown (the picker's target's farm); 0: the first.
    int FazendaInicial = 0;

    void btnIncluirClick(QObject* Sender) override;
    void btnAlterarClick(QObject* Sender) override;
    void btnExcluirClick(QObject* Sender) override;
    void btnCancelarClick(QObject* Sender) override;
    void btnSalvarClick(QObject* Sender) override;
    void btnAnteriorClick(QObject* Sender) override;
    void btnProximoClick(QObject* Sender) override;
    void FormShow(QObject* Sender);

protected:
    void showEvent(QShowEvent* e) override;
    QString discardQuestion() override;
    void discardTyped() override;

private:
    // Blanks trimmed and inner runs made one; false, after a notice, when no name is left.
    bool nomeInformado();
    // Edit mode again, with the keyboard in the name: the insert or change still pending.
    void backToEditing();
    // The farm being included or changed, as typed so far; nothing while none is, or while
    // a change holds the name as read.
    TypedDraft typedNow() const;
    // A farm a program that ended left typed: offered back, in its edit mode, or dropped.
    void offerDraft();

    DraftKeeper* m_draft;   // the farm being typed, kept in a draft until stored or dropped

    QString m_nameBeforeEdit;   // the farm's name when Alterar began
};

extern TFrmFazenda* FrmFazenda;
