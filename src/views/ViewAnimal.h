// TFrmAnimal: the animal registry. Lists every stored animal with its farm's name, changes
// or deletes one at a time, and takes in any number of new animals in the batch grid,
// stored in one transaction or not at all.
#pragma once

#include "views/ViewBase.h"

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

    ui::GridColumn* cxGrid1DBTableView1ID;
    ui::GridColumn* cxGrid1DBTableView1TAG;
    ui::GridColumn* cxGrid1DBTableView1FAZENDA;
    ui::GridColumn* cxGrid1DBTableView1NOME;
    QLabel* Label1;
    QLabel* Label2;
    ui::DBEdit* DBEdit1;
    QLabel* Label3;
    QPushButton* BitBtn1;
    ui::DBEdit* DBEdit4;
    ui::DBGrid* cxGrid2;
    ui::DataSetModel* cxGridAnimalTemp;   // the batch grid's binding: buffer and columns
    ui::GridColumn* cxGridAnimalTempTAG;
    ui::GridColumn* cxGridAnimalTempFAZENDA;
    ui::GridColumn* cxGridAnimalTempNOME;
    ui::DBNumberEdit* DBEdit2;
    ui::DBNumberEdit* DBEdit3;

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

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Shows or hides the batch grid; the editors it covers take no focus meanwhile.
    void setBatchGridVisible(bool visible);
    bool batchSave(const std::function<int()>& NewCodigo, const std::function<bool()>& ValidarMultiplosRegistros);
    bool singleSave();
};

extern TFrmAnimal* FrmAnimal;
