#include "views/ViewAnimal.h"
#include "data/UDados.h"
#include "ui/DBEdit.h"
#include "ui/DBNumberEdit.h"
#include "ui/Dialogs.h"
#include "dataset/Abort.h"
#include "views/DuplicateTags.h"
#include "ui/ReadOnlyLook.h"
#include "views/EditLabel.h"
#include "views/FarmPicker.h"
#include "views/PastedAnimals.h"
#include "views/Refusals.h"
#include "views/TypedWork.h"

#include <QAction>
#include <algorithm>
#include <utility>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

TFrmAnimal* FrmAnimal = nullptr;

namespace {
void notice(const QString& text)
{
    ui::Dialogs::current().notice(text);
}

ui::DBNumberEdit* numberEdit(QWidget* parent, const char* name, int left, int top, const QString& field)
{
    auto* e = new ui::DBNumberEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(left, top, 118, 21);
    e->setDataSource(DmDados->dsAnimal);
    e->setDataField(field);
    return e;
}
} // namespace

TFrmAnimal::TFrmAnimal(QWidget* parent)
    : TBase(parent)
{
    setObjectName(QStringLiteral("FrmAnimal"));
    setWindowTitle(QStringLiteral("Cadastro - Animal"));

    cxGrid1DBTableView1->setDataSource(DmDados->dsAnimal);
    cxGrid1DBTableView1ID = cxGrid1DBTableView1->addColumn(QStringLiteral("ID"));
    cxGrid1DBTableView1TAG = cxGrid1DBTableView1->addColumn(QStringLiteral("TAG"));
    cxGrid1DBTableView1FAZENDA = cxGrid1DBTableView1->addColumn(QStringLiteral("FAZENDA"));
    cxGrid1DBTableView1NOME = cxGrid1DBTableView1->addColumn(QStringLiteral("NOME"));
    for (int c = 0; c < 3; ++c)
        cxGrid1->horizontalHeader()->resizeSection(c, 100);
    cxGrid1->setAccessibleName(QStringLiteral("Animais"));
    cxGrid1->setCountWords(QStringLiteral("animal"), QStringLiteral("animais"));
    cxGrid1->setExportName(QStringLiteral("Animais"));

    DBEdit1 = new ui::DBEdit(GroupBox1);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setGeometry(32, 60, 73, 21);
    DBEdit1->setDataSource(DmDados->dsAnimal);
    DBEdit1->setDataField(QStringLiteral("ID"));
    DBEdit1->setReadOnly(true);
    ui::drawAsReadOnly(DBEdit1);
    DBEdit2 = numberEdit(GroupBox1, "DBEdit2", 32, 118, QStringLiteral("TAG"));
    DBEdit3 = numberEdit(GroupBox1, "DBEdit3", 32, 182, QStringLiteral("FAZENDA"));
    BitBtn1 = new QPushButton(GroupBox1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(156, 180, 32, 26);
    BitBtn1->setIcon(QIcon(QStringLiteral(":/icons/fazenda16.svg")));
    BitBtn1->setIconSize(QSize(16, 16));
    BitBtn1->setAccessibleName(QStringLiteral("Selecionar fazenda"));
    BitBtn1->setToolTip(QStringLiteral("Selecionar a fazenda na lista de fazendas"));
    DBEdit4 = new ui::DBEdit(GroupBox1);
    DBEdit4->setObjectName(QStringLiteral("DBEdit4"));
    DBEdit4->setGeometry(194, 182, 311, 21);
    DBEdit4->setDataSource(DmDados->dsAnimal);
    DBEdit4->setDataField(QStringLiteral("NOME"));
    DBEdit4->setCharCase(ui::DBEdit::CharCase::Upper);
    DBEdit4->setReadOnly(true);
    ui::drawAsReadOnly(DBEdit4);
    DBEdit4->setAccessibleName(QStringLiteral("Nome da fazenda"));
    Label1 = editLabel(GroupBox1, "Label1", QStringLiteral("Id"), 32, 40, DBEdit1);
    Label2 = editLabel(GroupBox1, "Label2", QStringLiteral("TAG"), 32, 98, DBEdit2);
    Label3 = editLabel(GroupBox1, "Label3", QStringLiteral("Fazenda"), 32, 162, DBEdit3);

    // The batch grid fills the group box above the single-record editors.
    cxGrid2 = new ui::DBGrid(GroupBox1);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setAccessibleName(QStringLiteral("Animais a incluir"));
    cxGridAnimalTemp = new ui::DataSetModel(this);
    cxGridAnimalTemp->setObjectName(QStringLiteral("cxGridAnimalTemp"));
    cxGridAnimalTemp->setDataSource(DmDados->dsAnimalTemp);
    cxGridAnimalTempTAG = cxGridAnimalTemp->addColumn(QStringLiteral("TAG"));
    cxGridAnimalTempTAG->setEditor(ui::GridColumn::Editor::Number);
    cxGridAnimalTempFAZENDA = cxGridAnimalTemp->addColumn(QStringLiteral("FAZENDA"));
    cxGridAnimalTempFAZENDA->setEditor(ui::GridColumn::Editor::Button);
    cxGridAnimalTempFAZENDA->setButtonGlyph(QIcon(QStringLiteral(":/icons/lista16.svg")));
    cxGridAnimalTempNOME = cxGridAnimalTemp->addColumn(QStringLiteral("NOME"));
    cxGridAnimalTempNOME->setReadOnly(true);
    cxGrid2->setDataEntry(true);
    cxGrid2->setDataModel(cxGridAnimalTemp);
    cxGrid2->setCountWords(QStringLiteral("animal a incluir"), QStringLiteral("animais a incluir"));
    cxGrid2->setExportName(QStringLiteral("Animais a incluir"));
    cxGrid2->horizontalHeader()->resizeSection(0, 140);
    cxGrid2->horizontalHeader()->resizeSection(1, 110);
    cxGrid2->setToolTip(QStringLiteral("Enter passa à próxima célula e, depois da última, inclui outra linha; "
                                       "F4 na coluna Fazenda abre a lista de fazendas; Ctrl+V cola várias linhas "
                                       "(TAG e fazenda); Ctrl+Delete exclui a linha; Ctrl+Tab sai da grade"));
    // The grid's context menu shows them; their keys are taken in eventFilter, ahead of the
    // window's shortcuts.
    actColar = new QAction(QStringLiteral("Colar"), cxGrid2);
    actColar->setObjectName(QStringLiteral("actColar"));
    actColar->setShortcut(QKeySequence::Paste);
    actColar->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actExcluirLinha = new QAction(QStringLiteral("Excluir linha"), cxGrid2);
    actExcluirLinha->setObjectName(QStringLiteral("actExcluirLinha"));
    actExcluirLinha->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    actExcluirLinha->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    cxGrid2->addAction(actColar);
    cxGrid2->addAction(actExcluirLinha);
    connect(actColar, &QAction::triggered, this, [this] { ui::guarded([this] { actColarExecute(actColar); }); });
    connect(actExcluirLinha, &QAction::triggered, this,
            [this] { ui::guarded([this] { actExcluirLinhaExecute(actExcluirLinha); }); });
    cxGrid2->raise();
    cxGrid2->hide();
    cxGrid2->setGeometry(batchGridGeometry());
    GroupBox1->installEventFilter(this);

    // Tab order: the key, the picker button, the farm name, the batch grid, the tag, the farm key.
    setTabOrder(DBEdit1, BitBtn1);
    setTabOrder(BitBtn1, DBEdit4);
    setTabOrder(DBEdit4, cxGrid2);
    setTabOrder(cxGrid2, DBEdit2);
    setTabOrder(DBEdit2, DBEdit3);

    connect(DBEdit3, &ui::DBEdit::edited, this, [this] { ui::guarded([this] { DBEdit3PropertiesChange(DBEdit3); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guarded([this] { BitBtn1Click(BitBtn1); }); });
    connect(cxGridAnimalTempFAZENDA, &ui::GridColumn::buttonClicked, this, [this](int button) {
        ui::guarded([&] { cxGridAnimalTempFAZENDAPropertiesButtonClick(cxGridAnimalTempFAZENDA, button); });
    });

    // Stored with the edit tab in front; FormCreate brings the browse tab forward.
    PageControl1->setCurrentIndex(1);
}

TFrmAnimal::~TFrmAnimal()
{
    // A refresh begun by a batch save serves this window only.
    if (DmDados && DmDados->cdsAnimal)
        DmDados->cdsAnimal->CancelRefresh();
}

bool TFrmAnimal::eventFilter(QObject* watched, QEvent* e)
{
    if ((e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) && watched->isWidgetType()
        && batchGridKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(e)))
        return true;
    if (watched == GroupBox1 && e->type() == QEvent::Resize)
        cxGrid2->setGeometry(batchGridGeometry());
    return TBase::eventFilter(watched, e);
}

QRect TFrmAnimal::batchGridGeometry() const
{
    return {2, 15, GroupBox1->width() - 4, GroupBox1->height() - 17};
}

bool TFrmAnimal::batchGridKey(QWidget* target, QKeyEvent* k)
{
    if (target != cxGrid2 && !cxGrid2->isAncestorOf(target))
        return false;
    if (!batchGridEditing())
        return false;
    const bool removeRow = k->key() == Qt::Key_Delete && k->modifiers() == Qt::ControlModifier;
    // A cell being edited takes a single value itself, as any line edit does.
    const bool pasteBlock = k->matches(QKeySequence::Paste)
        && (target == cxGrid2 || pasted::isBlock(QGuiApplication::clipboard()->text()));
    if (!removeRow && !pasteBlock)
        return false;
    k->accept();   // a ShortcutOverride so accepted comes back as this key, for the grid
    if (k->type() == QEvent::KeyPress) {
        QAction* action = removeRow ? actExcluirLinha : actColar;
        action->trigger();
    }
    return true;
}

bool TFrmAnimal::batchGridEditing() const
{
    return cxGrid2->isVisible() && cxGrid2->isEnabled();
}

void TFrmAnimal::showEvent(QShowEvent* e)
{
    TBase::showEvent(e);
    if (!e->spontaneous())
        ui::guarded([this] { FormShow(this); });
}

void TFrmAnimal::setBatchGridVisible(bool visible)
{
    cxGrid2->setVisible(visible);
    for (QWidget* covered : std::initializer_list<QWidget*>{DBEdit1, BitBtn1, DBEdit4, DBEdit2, DBEdit3})
        covered->setFocusPolicy(visible ? Qt::NoFocus : Qt::StrongFocus);
}

void TFrmAnimal::FormShow(QObject*)
{
    DmDados->cdsAnimal->Close();
    DmDados->cdsAnimal->Open();
}

void TFrmAnimal::btnIncluirClick(QObject* Sender)
{
    TBase::btnIncluirClick(Sender);
    setBatchGridVisible(true);
    DmDados->cdsAnimalTemp->EmptyDataSet();
    DmDados->cdsAnimalTemp->Append();
    cxGrid2->setFocus();
    notice(QStringLiteral("Este processo poderá incluir um (1) ou mais de um registro no grid, ao clicar em "
                          "\"Salvar\" todos os registro incluidos serão salvos no banco!"));
}

void TFrmAnimal::btnAlterarClick(QObject* Sender)
{
    TBase::btnAlterarClick(Sender);
    DmDados->cdsAnimal->Edit();
    m_tagBeforeEdit = DmDados->cdsAnimalTAG->asString();
    setBatchGridVisible(false);
    DBEdit2->setFocus();
}

void TFrmAnimal::btnCancelarClick(QObject* Sender)
{
    TBase::btnCancelarClick(Sender);
    DmDados->cdsAnimal->Cancel();
    DmDados->cdsAnimalTemp->Cancel();
    DmDados->cdsAnimalTemp->EmptyDataSet();
}

QString TFrmAnimal::discardQuestion()
{
    TDmDados* dm = DmDados;
    if (const int rows = typed::typedRows(*dm->cdsAnimalTemp, *dm->cdsAnimalTempTAG, *dm->cdsAnimalTempFAZENDA))
        return typed::discardRowsQuestion(rows);
    return typed::editHoldsChanges(*dm->cdsAnimal) ? typed::discardChangesQuestion() : QString();
}

void TFrmAnimal::discardTyped()
{
    for (ds::ClientDataSet* d : {DmDados->cdsAnimal, DmDados->cdsAnimalTemp})
        if (d->Active())
            d->Cancel();
    if (DmDados->cdsAnimalTemp->Active())
        DmDados->cdsAnimalTemp->EmptyDataSet();
}

void TFrmAnimal::btnExcluirClick(QObject* Sender)
{
    TBase::btnExcluirClick(Sender);
    ds::ClientDataSet* cds = DmDados->cdsAnimal;
    if (cds->IsEmpty()) {
        notice(QStringLiteral("Não existem registros para excluir. Verifique !"));
        return;
    }
    const QString tag = DmDados->cdsAnimalTAG->asString();
    if (!ui::Dialogs::current().confirm(QStringLiteral("Deseja realmente excluir o animal tag: \"%1\" ?").arg(tag)))
        return;
    const int id = DmDados->cdsAnimalID->asInteger();
    cds->Delete();
    if (cds->ApplyUpdates(0) > 0) {
        refusals::reload(*cds, *DmDados->cdsAnimalID, id);
        notice(refusals::animalNotDeleted(tag));
    }
}

void TFrmAnimal::btnAnteriorClick(QObject* Sender)
{
    TBase::btnAnteriorClick(Sender);
    cxGrid1->Prior();   // the rows as shown; the dataset's own order when none is chosen
}

void TFrmAnimal::btnProximoClick(QObject* Sender)
{
    TBase::btnProximoClick(Sender);
    cxGrid1->Next();
}

void TFrmAnimal::DBEdit3PropertiesChange(QObject*)
{
    if (DmDados->cdsAnimal->State() != ds::DataSetState::Browse)
        DmDados->cdsAnimalNOME->setAsString(QString());
}

void TFrmAnimal::BitBtn1Click(QObject*)
{
    SelecionarFazenda(*DmDados->cdsAnimalFAZENDA, *DmDados->cdsAnimalNOME);
}

void TFrmAnimal::cxGridAnimalTempFAZENDAPropertiesButtonClick(QObject*, int)
{
    SelecionarFazenda(*DmDados->cdsAnimalTempFAZENDA, *DmDados->cdsAnimalTempNOME);
}

void TFrmAnimal::actColarExecute(QObject*)
{
    if (batchGridEditing())
        ColarLinhas(QGuiApplication::clipboard()->text());
}

void TFrmAnimal::ColarLinhas(const QString& text)
{
    TDmDados* dm = DmDados;
    ds::ClientDataSet* buffer = dm->cdsAnimalTemp;
    pasted::Block block = pasted::parse(text, dm->cdsAnimalTempTAG->size());
    if (block.animals.empty() && block.refused.empty())
        return;
    cxGrid2->commitEditor();   // what was being typed stays in its row
    int first = -1, added = 0;
    {
        // The grid reads the rows afresh once, and each farm is read once.
        ds::ControlsDisabled quiet(buffer);
        TDmDados::FarmLookupBatch lookups(*dm);
        // A pasted row may come without its farm: Salvar asks for the missing ones, so the
        // guard that waits for them before the next row stands aside meanwhile.
        struct GuardAside {
            ds::ClientDataSet* d;
            std::function<void(ds::ClientDataSet&)> guard = std::exchange(d->BeforeInsert, nullptr);
            ~GuardAside() { d->BeforeInsert = guard; }
        } aside{buffer};
        for (const pasted::Animal& a : block.animals) {
            buffer->Append();
            dm->cdsAnimalTempTAG->setAsString(a.tag);
            if (a.hasFarm) {
                try {
                    dm->cdsAnimalTempFAZENDA->setAsInteger(a.farm);
                } catch (const ds::EAbort&) {
                    buffer->Cancel();
                    block.refused.push_back({a.line, pasted::unknownFarm(a.farm)});
                    continue;
                }
            }
            buffer->Post();
            if (first < 0)
                first = buffer->RecNo();
            ++added;
        }
    }
    if (first >= 0)
        buffer->setRecNo(first);
    cxGrid2->setFocus();
    if (!block.refused.empty()) {
        std::stable_sort(block.refused.begin(), block.refused.end(),
                         [](const pasted::RefusedLine& a, const pasted::RefusedLine& b) { return a.line < b.line; });
        notice(pasted::refusedNotice(added, block.refused));
    }
}

void TFrmAnimal::actExcluirLinhaExecute(QObject*)
{
    if (!batchGridEditing())
        return;
    // Not stored yet, so nothing to ask: a new row is dropped, a posted one removed, and
    // what was being typed in it goes too.
    cxGrid2->discardEditor();
    ds::ClientDataSet* buffer = DmDados->cdsAnimalTemp;
    if (buffer->State() == ds::DataSetState::Insert || buffer->RecordCount() > 0)
        buffer->Delete();
    // As after Incluir, there is always a row to type in.
    if (buffer->visibleRowCount() == 0)
        buffer->Append();
    cxGrid2->setFocus();
}

void TFrmAnimal::btnSalvarClick(QObject* Sender)
{
    TDmDados* dm = DmDados;
    // The next animal key, from gen_animal. The first call draws the keys of every buffered
    // row with one query, a round trip instead of one per row; the rest hand them out in order.
    struct {
        int next = 0, left = 0;
    } drawn;
    const auto NewCodigo = [dm, &drawn]() -> int {
        if (drawn.left == 0) {
            const int count = std::max(1, dm->cdsAnimalTemp->RecordCount());
            dm->SQLQuery->close();
            dm->SQLQuery->clear();
            if (count == 1) {
                dm->SQLQuery->add(QStringLiteral("select gen_id(gen_animal, 1) as newcodigo from RDB$DATABASE"));
            } else {
                dm->SQLQuery->add(QStringLiteral("select gen_id(gen_animal, cast(? as integer)) as newcodigo from RDB$DATABASE"));
                dm->SQLQuery->addParam(qint64(count));
            }
            dm->SQLQuery->open();
            const int last = dm->SQLQuery->fieldByName(QStringLiteral("newcodigo")).asInteger();
            drawn = {last - count + 1, count};
        }
        --drawn.left;
        return drawn.next++;
    };
    // Whether every buffered row has its tag and its farm; stops on the first that lacks one.
    const auto ValidarMultiplosRegistros = [dm]() -> bool {
        ds::ClientDataSet* buffer = dm->cdsAnimalTemp;
        buffer->First();
        // The grid follows to where the walk stops, not through every row on the way.
        ds::ControlsDisabled quiet(buffer);
        while (!buffer->Eof()) {
            if (dm->cdsAnimalTempTAG->asString().isEmpty() || dm->cdsAnimalTempFAZENDA->asInteger() <= 0)
                return false;
            buffer->Next();
        }
        return true;
    };

    // 1. The editor or cell being typed in hands its value over (a grid row is not posted).
    focusNextPrevChild(true);
    for (ds::ClientDataSet* d : {dm->cdsAnimalTemp, dm->cdsAnimal})
        if (d->State() == ds::DataSetState::Insert || d->State() == ds::DataSetState::Edit)
            d->UpdateRecord();

    // The row still being typed counts: a batch of one unposted row is a batch.
    ds::ClientDataSet* buffer = dm->cdsAnimalTemp;
    const bool buffered = buffer->RecordCount() > 0 || (buffer->State() != ds::DataSetState::Browse && buffer->Modified());
    bool saved = false;
    if (buffered && dm->cdsAnimal->State() == ds::DataSetState::Browse)
        saved = batchSave(NewCodigo, ValidarMultiplosRegistros);
    else if (dm->cdsAnimal->State() == ds::DataSetState::Edit)
        saved = singleSave();
    if (saved)
        TBase::btnSalvarClick(Sender);
}

bool TFrmAnimal::batchSave(const std::function<int()>& NewCodigo, const std::function<bool()>& ValidarMultiplosRegistros)
{
    TDmDados* dm = DmDados;
    ds::ClientDataSet* buffer = dm->cdsAnimalTemp;
    ds::ClientDataSet* animals = dm->cdsAnimal;
    if (!ValidarMultiplosRegistros()) {
        notice(QStringLiteral("Informar os campos \"TAG\" e \"Fazenda\" em todos os registros ante de continuar !"));
        return false;
    }
    if (!batchDuplicatesAccepted())
        return false;

    // New animals go after every stored one: the rest of the list first.
    animals->FetchAll();
    // A refresh still under way is taken up again after the commit, or after a failure.
    const bool refreshing = animals->refreshing();
    animals->CancelRefresh();
    // What an interrupted or refused batch leaves: no transaction, no appended rows.
    const int before = animals->RecordCount();
    std::unique_ptr<db::Transaction> tx = dm->Acesso->BeginTransaction();
    const auto undo = [&] {
        try {
            dm->Acesso->RollbackFreeAndNil(tx);
        } catch (...) {
            tx.reset();   // the link is gone: the transaction ends with it
        }
        animals->DiscardRowsFrom(before);
        if (refreshing)
            try {
                animals->RefreshInBackground();
            } catch (const std::exception&) {
                // the list stays as it is; the failure that ended the save is what is told
            }
    };
    try {
        int refused = 0;
        {
            // The grids read the two lists afresh afterwards instead of following every row.
            ds::ControlsDisabled quietList(animals);
            ds::ControlsDisabled quietBuffer(buffer);
            // Each farm of the batch is read once.
            TDmDados::FarmLookupBatch lookups(*dm, TDmDados::FarmLookupBatch::TellUnknown);
            buffer->First();
            while (!buffer->Eof()) {
                animals->Append();
                dm->cdsAnimalID->setAsInteger(NewCodigo());
                dm->cdsAnimalTAG->setAsString(dm->cdsAnimalTempTAG->asString());
                dm->cdsAnimalFAZENDA->setAsInteger(dm->cdsAnimalTempFAZENDA->asInteger());
                animals->Post();
                buffer->Next();
            }
            refused = animals->ApplyUpdates(0);
        }
        if (refused != 0) {
            const int gone = refusals::goneFarm(*animals, *dm->cdsAnimalFAZENDA);
            undo();
            notice(gone >= 0 ? refusals::farmGone(gone) : QStringLiteral("Houve falhas ao gravar os registros."));
            return false;
        }
        dm->Acesso->CommitFreeAndNil(tx);
    } catch (...) {
        undo();
        throw;
    }

    buffer->EmptyDataSet();
    PageControl1->setCurrentIndex(0);
    // The new animals are in the list already, with their farms' names; what others stored
    // or changed meanwhile comes in the background, without holding up the notice.
    animals->RefreshInBackground();
    notice(QStringLiteral("Todos os registros foram gravados com sucesso !"));
    return true;
}

bool TFrmAnimal::batchDuplicatesAccepted()
{
    ds::ClientDataSet* buffer = DmDados->cdsAnimalTemp;
    QStringList tags;
    tags.reserve(buffer->RecordCount());
    const int tagField = DmDados->cdsAnimalTempTAG->index();
    for (int row = 0; row < buffer->RecordCount(); ++row)
        tags << buffer->textAt(row, tagField);
    const duplicates::Found found = duplicates::inBatch(*DmDados, tags);
    if (found.isEmpty() || ui::Dialogs::current().confirm(duplicates::batchQuestion(found)))
        return true;
    buffer->setRecNo(found.firstRow);
    cxGrid2->setFocus();
    return false;
}

bool TFrmAnimal::singleSave()
{
    ds::ClientDataSet* animals = DmDados->cdsAnimal;
    if (DBEdit2->value() <= 0 || DBEdit3->value() <= 0) {
        notice(QStringLiteral("Informar os campos \"TAG\" e \"Fazenda\" ante de continuar !"));
        return false;
    }
    const QString newTag = DmDados->cdsAnimalTAG->asString();
    if (newTag != m_tagBeforeEdit) {
        const int other = duplicates::storedElsewhere(*DmDados, newTag, DmDados->cdsAnimalID->asInteger());
        if (other != 0 && !ui::Dialogs::current().confirm(duplicates::singleQuestion(newTag, other))) {
            DBEdit2->setFocus();
            return false;
        }
    }
    animals->Post();
    const int id = DmDados->cdsAnimalID->asInteger();
    const QString tag = DmDados->cdsAnimalTAG->asString();
    std::vector<QVariant> typedValues;
    for (int f = 0; f < animals->fieldCount(); ++f)
        typedValues.push_back(animals->valueAt(animals->RecNo(), f));
    int refused = 0;
    try {
        refused = animals->ApplyUpdates(0);
    } catch (...) {
        keepTyped(id, typedValues, false);
        throw;
    }
    if (refused > 0) {
        // Not stored: the list shows what is, and the editors keep what was typed.
        const int gone = refusals::goneFarm(*animals, *DmDados->cdsAnimalFAZENDA);
        keepTyped(id, typedValues, true);
        notice(gone >= 0 ? refusals::farmGone(gone) : refusals::animalNotSaved(tag));
        return false;
    }
    return true;
}

void TFrmAnimal::keepTyped(int id, const std::vector<QVariant>& typedValues, bool reload)
{
    ds::ClientDataSet* animals = DmDados->cdsAnimal;
    animals->RevertRecord();
    if (reload)
        refusals::reload(*animals, *DmDados->cdsAnimalID, id);
    // An animal another operator deleted is shown as typed in a new row.
    if (!animals->IsEmpty() && DmDados->cdsAnimalID->asInteger() == id)
        animals->Edit();
    else
        animals->Append();
    // The values go back as typed: the farm lookup already had its say when they were typed.
    ds::Field* farm = DmDados->cdsAnimalFAZENDA;
    const auto rule = std::exchange(farm->onValidate, nullptr);
    struct Reattach {
        ds::Field* field;
        std::function<void(ds::Field&)> rule;
        ~Reattach() { field->onValidate = rule; }
    } reattach{farm, rule};
    for (int f = 0; f < animals->fieldCount(); ++f)
        if (f != DmDados->cdsAnimalID->index() || animals->State() == ds::DataSetState::Edit)
            animals->field(f)->setValue(typedValues[size_t(f)]);
}
