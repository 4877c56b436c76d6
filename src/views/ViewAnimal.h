// TFrmAnimal: the animal registry. Lists every stored animal with its farm's name, changes
// or deletes one at a time, and takes in any number of new animals in the batch grid,
// stored in one transaction or not at all.
#pragma once

#include <QHash>
#include <memory>

#include "data/UDados.h"
#include "views/PastedAnimals.h"
#include "views/ViewBase.h"

class DraftKeeper;
namespace farmnames {
class NameMatcher;
}
struct TypedDraft;
class QAction;
class QLabel;
class QPushButton;
namespace ui {
class DBEdit;
class DBNumberEdit;
}

class TFrmAnimal : public TBase {
    Q_OBJECT
public:
    explicit TFrmAnimal(QWidget* parent = nullptr);
    ~TFrmAnimal() override;

    ui::GridColumn* cxGrid1DBTableView1ID;        // browse grid: the animal's key
    ui::GridColumn* cxGrid1DBTableView1TAG;       // browse grid: its tag
    ui::GridColumn* cxGrid1DBTableView1FAZENDA;   // browse grid: its farm's key
    ui::GridColumn* cxGrid1DBTableView1NOME;      // browse grid: its farm's name
    QLabel* Label1;                 // "Id", over DBEdit1
    QLabel* Label2;                 // "TAG", over DBEdit2
    ui::DBEdit* DBEdit1;            // the current animal's key, read-only
    QLabel* Label3;                 // "Fazenda", over DBEdit3
    QLabel* lblIndiceTag;           // under the list: the tag index being added
    QPushButton* BitBtn1;           // opens the farm picker for the current animal
    ui::DBEdit* DBEdit4;            // the current animal's farm name, read-only
    ui::DBGrid* cxGrid2;            // the batch grid of new animals; covers the editors while shown
    ui::DataSetModel* cxGridAnimalTemp;   // the batch grid's binding: buffer and columns
    ui::GridColumn* cxGridAnimalTempTAG;       // batch grid: the tag, a whole number
    ui::GridColumn* cxGridAnimalTempFAZENDA;   // batch grid: the farm's key, typed or picked with its button
    ui::GridColumn* cxGridAnimalTempNOME;      // batch grid: the farm's name, filled by the lookup
    ui::DBNumberEdit* DBEdit2;      // the current animal's tag, a whole number
    ui::DBNumberEdit* DBEdit3;      // the current animal's farm key; typing clears the farm name
    QAction* actColar;              // batch grid: "Colar", Ctrl+V: a block of lines becomes rows
    QAction* actExcluirLinha;       // batch grid: "Excluir linha", Ctrl+Delete: the current row goes
    QAction* actCopiarFazenda;      // batch grid: "Copiar a fazenda de cima", Ctrl+D: fill-down of the farm

    void FormShow(QObject* Sender);
    void btnIncluirClick(QObject* Sender) override;
    void btnAlterarClick(QObject* Sender) override;
    void btnCancelarClick(QObject* Sender) override;
    void btnSalvarClick(QObject* Sender) override;
    void btnExcluirClick(QObject* Sender) override;
    void btnAnteriorClick(QObject* Sender) override;
    void btnProximoClick(QObject* Sender) override;
    void DBEdit3PropertiesChange(QObject* Sender);
    void BitBtn1Click(QObject* Sender);
    void cxGridAnimalTempFAZENDAPropertiesButtonClick(QObject* Sender, int AButtonIndex);
    void actColarExecute(QObject* Sender);
    void actExcluirLinhaExecute(QObject* Sender);
    void actCopiarFazendaExecute(QObject* Sender);
    // Pasted text as batch rows: one animal a line, the tag and optionally the farm key.
    // Good lines become rows (the farm lookup fills the name); one notice lists the others.
    void ColarLinhas(const QString& text);
    // Where the batch grid lies: over the editors, inside the frame of GroupBox1.
    QRect batchGridGeometry() const;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    QString discardQuestion() override;
    void discardTyped() override;

private:
    // Shows or hides the batch grid; the editors it covers take no focus meanwhile.
    void setBatchGridVisible(bool visible);
    // Whether the batch grid takes rows now: shown, in edit mode.
    bool batchGridEditing() const;
    // The batch, or the animal being edited, stored; asks and tells as the data module
    // answers. True when stored.
    bool batchSave();
    bool singleSave();
    // What is typed so far: the batch's rows with a tag or a farm, or the animal being
    // changed (or kept as new) when it differs from what was read.
    TypedDraft typedNow() const;
    // A batch or an animal a program that ended left typed: offered back, in its edit mode,
    // or dropped.
    void offerDraft();
    // Pasted farm names as keys: the one farm whose name folds alike, else the line refused.
    void matchFarmNames(pasted::Block& block, TDmDados::FarmLookupBatch& lookups);
    // The batch rows whose tags repeat, marked with why (tip and colour) until the batch
    // is stored or dropped; none when `found` is empty.
    void markDuplicates(const duplicates::Found& found);
    // An animal's change left typed, put back over the record (or as a new animal when the
    // record is gone).
    void restoreChange(const TypedDraft& draft);

    QString m_tagBeforeEdit;   // the animal's tag when Alterar began
    // The animal being edited was gone when it was saved: what was typed is a new row now,
    // which Salvar stores (a new row begun by Alterar on an empty list is not).
    bool m_keptAsNew = false;
    DraftKeeper* m_draft;   // the batch's rows or the animal being changed, kept until stored or dropped
    QHash<QString, QString> m_marks;   // batch tags marked as repeated -> why
    std::unique_ptr<farmnames::NameMatcher> m_farmNames;   // pasted farm names -> farms
};

extern TFrmAnimal* FrmAnimal;
