// TBase: the window every registry derives from. A white tool bar of nine buttons over a
// browse tab (a read-only grid) and an edit tab (a group box the derived window fills);
// the switch between browse and edit mode driven by the pressed button's tag; the modal
// results (Selecionar: mrOk, Sair and the title bar: mrCancel); the guard that keeps the
// user on the edit tab while editing; Enter as Tab for every control; picker mode; the
// window's table of keys (one for each data-handling button), and the focus where work goes on.
#pragma once

#include <QDialog>

#include "ui/DBGrid.h"
#include "ui/DataSetModel.h"
#include "ui/GridDelegate.h"
#include "ui/PageControl.h"

namespace ui {
class KeyActions;
}

class QFrame;
class QGroupBox;
class QToolButton;

class TBase : public QDialog {
    Q_OBJECT
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    explicit TBase(QWidget* parent = nullptr);
    ~TBase() override;

    ui::PageControl* PageControl1;   // the two tabs, with the guard that keeps an edit on its tab
    QWidget* TabSheet1;              // "Visualização", the browse tab
    QWidget* TabSheet2;              // "Cadastro", the edit tab
    ui::DBGrid* cxGrid1;             // the browse grid, read-only
    ui::DataSetModel* cxGrid1DBTableView1;   // the grid's data binding: source and columns
    QFrame* Panel2;                  // the bevelled panel that fills the edit tab
    QFrame* Panel1;                  // the white panel that carries the tool bar
    QGroupBox* GroupBox1;            // the derived window's edit controls; enabled in edit mode only
    QWidget* ToolBar1;               // the nine buttons and their separators
    QToolButton* btnIncluir;         // tag 0: edit mode, a new record
    QToolButton* btnAlterar;         // tag 1: edit mode, the current record
    QToolButton* btnExcluir;         // tag 2: deletes the current record; no mode change
    QToolButton* btnCancelar;        // tag 3: browse mode, the edit dropped
    QToolButton* btnSalvar;          // tag 4: browse mode once the edit is stored
    QToolButton* ToolButton1;        // separator
    QToolButton* btnAnterior;        // tag 5: the previous record
    QToolButton* btnProximo;         // tag 6: the next record
    QToolButton* ToolButton3;        // separator
    QToolButton* btnSelecionar;      // tag 7: ends a picker with mrOk; enabled by the picker's opener
    QToolButton* btnSair;            // tag 8: ends the window with mrCancel
    QToolButton* ToolButton2;        // separator
    ui::GridStyle cxStyleOdd;        // the look of the browse grid's odd rows

    // Picker mode: every tool button but "Sair" is disabled; the caller enables Selecionar.
    void DisableAllMenu();

    // The tag a tool button carries (0 to 8 for the nine buttons).
    static int tagOf(const QObject* button);

    // Event handlers; the seven data-handling ones are replaced by the derived windows,
    // which call these first (each applies ControlButtons to the pressed button).
    void btnSairClick(QObject* Sender);
    virtual void btnIncluirClick(QObject* Sender);
    void FormCreate(QObject* Sender);
    virtual void btnAlterarClick(QObject* Sender);
    virtual void btnExcluirClick(QObject* Sender);
    virtual void btnCancelarClick(QObject* Sender);
    virtual void btnSalvarClick(QObject* Sender);
    virtual void btnAnteriorClick(QObject* Sender);
    virtual void btnProximoClick(QObject* Sender);
    void btnSelecionarClick(QObject* Sender);
    void FormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void PageControl1Changing(QObject* Sender, bool& AllowChange);
    void cxGrid1DBTableView1DblClick(QObject* Sender);

    // The window's keys; derived windows add theirs.
    ui::KeyActions* keyActions() const { return m_keys; }

    // The title bar's close ends the window with mrCancel.
    void reject() override;

protected:
    void ControlButtons(QToolButton* AButton);
    // The question asked before typed work is dropped, or empty when nothing is typed.
    virtual QString discardQuestion() { return QString(); }
    // Drops the typed work: the pending insert or change, the buffered rows.
    virtual void discardTyped() {}
    // Asks the discard question, if any, with "Não" as the default; true when the work may go.
    bool mayDiscard();
    // Moves the focus to the next control in tab order, as Tab does from the focused one.
    void SelectNext();

    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QToolButton* toolButton(const char* name, const QString& caption, int tag, const QString& icon, int left, bool enabled);
    QToolButton* separator(const char* name, int left, int width);
    void connectHandlers();
    void addKeyActions();
    void focusBrowse();
    void arrangeTabOrder();

    const QMetaObject* m_createdAs = nullptr;
    ui::KeyActions* m_keys = nullptr;
};
