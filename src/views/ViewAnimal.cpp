/*
 * Runs the animal registry window, which edits one animal in DBEdit2 and DBEdit3, or many in a
 * batch grid laid over them. Incluir empties the cdsAnimalTemp buffer and shows the grid; Alterar
 * edits the current record of cdsAnimal. Salvar hands over what is being typed, then picks
 * batchSave() or singleSave() from the states of the two datasets. m_keptAsNew marks an insert in
 * cdsAnimal that belongs to singleSave(). m_draft gets the unsaved work from typedNow(),
 * offerDraft() brings back what was left of it, and a finished save or a cancel discards it.
 */
#include "views/ViewAnimal.h"
#include "data/CatalogueFacts.h"
#include "data/DraftKeeper.h"
#include "data/FarmNames.h"
#include "data/DraftRows.h"
#include "data/UDados.h"
#include "ui/DBEdit.h"
#include "ui/DBNumberEdit.h"
#include "ui/Dialogs.h"
#include "ui/GridTools.h"
#include "dataset/Abort.h"
#include "views/DuplicateTags.h"
#include "ui/ReadOnlyLook.h"
#include "views/EditLabel.h"
#include "views/HerdActions.h"
#include "views/FarmPicker.h"
#include "views/FillDown.h"
#include "views/PastedAnimals.h"
#include "views/Refusals.h"
#include "views/RuleNotices.h"
#include "views/TypedWork.h"
#include "ui/KeyActions.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QScopedValueRollback>
#include <algorithm>
#include <QClipboard>
#include <QGroupBox>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

TFrmAnimal* FrmAnimal = nullptr;

namespace {
const QString kRegistry = QStringLiteral("animal");

void notice(const QString& text)
{
    ui::Dialogs::current().notice(text);
}

QStringList fieldNames(const QList<ds::Field*>& fields)
{
    QStringList names;
    for (const ds::Field* f : fields)
        names << f->fieldName();
    return names;
}

// The batch's columns and the single editor's fields share their names.
QList<ds::Field*> batchFields()
{
    // typedNow() records these names as the draft's fields for a single change too, so both lists
    // must keep the same order.
    return {DmDados->cdsAnimalTempTAG, DmDados->cdsAnimalTempFAZENDA, DmDados->cdsAnimalTempNOME};
}

QList<ds::Field*> animalFields()
{
    // Tag and farm key must stay first: kOwnFields cuts the list after two, and restoreChange()
    // reads position 0 as the tag and 1 as the farm.
    return {DmDados->cdsAnimalTAG, DmDados->cdsAnimalFAZENDA, DmDados->cdsAnimalNOME};
}

// What a change of an animal is compared on: its own values, not its farm's name.
constexpr int kOwnFields = 2;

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
    ui::GridTools::of(cxGrid1)->setCountWords(QStringLiteral("animal"), QStringLiteral("animais"));
    ui::GridTools::of(cxGrid1)->setExportName(QStringLiteral("Animais"));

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
    auto* batchTools = new ui::GridTools(cxGrid2);
    batchTools->setCountWords(QStringLiteral("animal a incluir"), QStringLiteral("animais a incluir"));
    batchTools->setExportName(QStringLiteral("Animais a incluir"));
    cxGrid2->horizontalHeader()->resizeSection(0, 140);
    cxGrid2->horizontalHeader()->resizeSection(1, 110);
    cxGrid2->setToolTip(QStringLiteral("Enter passa à próxima célula e, depois da última, inclui outra linha; "
                                       "F4 na coluna Fazenda abre a lista de fazendas; Ctrl+V cola várias linhas "
                                       "(TAG e fazenda, pelo código ou pelo nome); Ctrl+D copia a fazenda da linha "
                                       "de cima; Ctrl+Delete exclui a linha; Ctrl+F localiza; Ctrl+Tab sai da grade"));
    // The grid's context menu shows them; the window's table takes their keys inside the grid,
    // ahead of the cell being edited and of the window's shortcuts.
    actColar = new QAction(QStringLiteral("Colar"), cxGrid2);
    actColar->setObjectName(QStringLiteral("actColar"));
    // Takes all the paste keys of the platform, not just Ctrl+V.
    actColar->setShortcuts(QKeySequence::Paste);
    actColar->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actExcluirLinha = new QAction(QStringLiteral("Excluir linha"), cxGrid2);
    actExcluirLinha->setObjectName(QStringLiteral("actExcluirLinha"));
    actExcluirLinha->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    actExcluirLinha->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actCopiarFazenda = new QAction(QStringLiteral("Copiar a fazenda de cima"), cxGrid2);
    actCopiarFazenda->setObjectName(QStringLiteral("actCopiarFazenda"));
    actCopiarFazenda->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    actCopiarFazenda->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    cxGrid2->addAction(actColar);
    cxGrid2->addAction(actExcluirLinha);
    cxGrid2->addAction(actCopiarFazenda);
    connect(actCopiarFazenda, &QAction::triggered, this,
            [this] { ui::guarded([this] { actCopiarFazendaExecute(actCopiarFazenda); }); });
    connect(actColar, &QAction::triggered, this, [this] { ui::guarded([this] { actColarExecute(actColar); }); });
    connect(actExcluirLinha, &QAction::triggered, this,
            [this] { ui::guarded([this] { actExcluirLinhaExecute(actExcluirLinha); }); });
    // A cell being edited takes a single value itself, as any line edit does.
    keyActions()->addInside(cxGrid2, actColar, [this] {
        // With the focus on the grid itself, a paste always makes rows. Inside a cell editor it
        // needs two filled lines: "123" goes into the cell, "123\n456" makes two rows.
        return batchGridEditing()
            && (QApplication::focusWidget() == cxGrid2 || pasted::isBlock(QGuiApplication::clipboard()->text()));
    });
    keyActions()->addInside(cxGrid2, actExcluirLinha, [this] { return batchGridEditing(); });
    keyActions()->addInside(cxGrid2, actCopiarFazenda, [this] { return batchGridEditing(); });
    // The note is looked up by the tag the row has now, not by its number. It stays with the row
    // when others are removed, and goes once the tag is changed to one without a mark.
    cxGridAnimalTemp->setRowNote([this](int row) {
        if (m_marks.isEmpty())
            return QString();
        return m_marks.value(DmDados->cdsAnimalTemp->textAt(row, DmDados->cdsAnimalTempTAG->index()));
    });
    cxGrid2->raise();
    cxGrid2->hide();
    cxGrid2->setGeometry(batchGridGeometry());
    // No layout manages the grid, so eventFilter() fits it again whenever the box is resized.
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

    tellRuleRefusals(*DmDados);

    m_farmNames = std::make_unique<farmnames::NameMatcher>();
    // The keeper calls back into this window for the typed work, and as a child of the window it
    // goes with it.
    m_draft = new DraftKeeper(DmDados->Acesso->databaseName(), kRegistry, [this] { return typedNow(); }, this);
    m_draft->watch(*DmDados->cdsAnimalTemp);
    m_draft->watch(*DmDados->cdsAnimal);
    // What is being typed counts before it reaches its field.
    connect(cxGrid2, &ui::DBGrid::cellEdited, m_draft, &DraftKeeper::changed);
    connect(DBEdit2, &ui::DBEdit::edited, m_draft, &DraftKeeper::changed);
    connect(DBEdit3, &ui::DBEdit::edited, m_draft, &DraftKeeper::changed);

    herd::addAnimalActions(*this);

    // A line under the list while the database gets its tag index; gone a while after.
    lblIndiceTag = new QLabel(TabSheet1);
    lblIndiceTag->setObjectName(QStringLiteral("lblIndiceTag"));
    lblIndiceTag->hide();
    if (auto* browse = qobject_cast<QBoxLayout*>(TabSheet1->layout()))
        browse->addWidget(lblIndiceTag);
    auto* hideNotice = new QTimer(this);
    hideNotice->setSingleShot(true);
    hideNotice->setInterval(8000);
    connect(hideNotice, &QTimer::timeout, lblIndiceTag, &QWidget::hide);
    // A line ending in a full stop is the last word and starts the 8 seconds. Another line stops a
    // running count, so a progress text stays until the next one arrives, and an empty line hides
    // the label at once.
    connect(DmDados, &TDmDados::tagIndexNotice, this, [this, hideNotice](const QString& line) {
        lblIndiceTag->setText(line);
        lblIndiceTag->setVisible(!line.isEmpty());
        if (line.endsWith(QLatin1Char('.')))
            hideNotice->start();
        else
            hideNotice->stop();
    });

    // Stored with the edit tab in front; FormCreate brings the browse tab forward.
    PageControl1->setCurrentIndex(1);
}

TFrmAnimal::~TFrmAnimal()
{
    // A refresh begun by a batch save serves this window only.
    if (DmDados && DmDados->cdsAnimal)
        DmDados->cdsAnimal->cancelRefresh();
}

bool TFrmAnimal::eventFilter(QObject* watched, QEvent* e)
{
    // The event is only watched: the base class still decides the result, so the box gets its
    // resize as well.
    if (watched == GroupBox1 && e->type() == QEvent::Resize)
        cxGrid2->setGeometry(batchGridGeometry());
    return TBase::eventFilter(watched, e);
}

QRect TFrmAnimal::batchGridGeometry() const
{
    // Leaves 15 pixels at the top and 2 on the other sides: a box of 600 by 300 gives a grid of
    // 596 by 283.
    return {2, 15, GroupBox1->width() - 4, GroupBox1->height() - 17};
}

bool TFrmAnimal::batchGridEditing() const
{
    // isVisible() is also false while a parent is hidden, so the grid's keys and actions do
    // nothing when its tab is not in front.
    return cxGrid2->isVisible() && cxGrid2->isEnabled();
}

void TFrmAnimal::showEvent(QShowEvent* e)
{
    TBase::showEvent(e);
    // A spontaneous show comes from the window system, as when a minimised window is restored.
    // Running FormShow() then would close the dataset under an edit and offer the draft again.
    if (!e->spontaneous())
        ui::guarded([this] { FormShow(this); });
}

void TFrmAnimal::setBatchGridVisible(bool visible)
{
    cxGrid2->setVisible(visible);
    // The covered editors are not hidden, so without this Tab would move into fields that lie out
    // of sight under the grid.
    for (QWidget* covered : std::initializer_list<QWidget*>{DBEdit1, BitBtn1, DBEdit4, DBEdit2, DBEdit3})
        covered->setFocusPolicy(visible ? Qt::NoFocus : Qt::StrongFocus);
}

void TFrmAnimal::FormShow(QObject*)
{
    // Closing first makes Open() read the animals afresh. The draft comes last because
    // restoreChange() looks for its animal in the opened dataset.
    DmDados->cdsAnimal->Close();
    DmDados->cdsAnimal->Open();
    DmDados->ensureTagIndex();
    offerDraft();
}

TypedDraft TFrmAnimal::typedNow() const
{
    // Takes a picture of the unsaved work without changing it: text still in an editor or a cell
    // is passed along as pending instead of being written to its field. A single change fills key,
    // asRead and rows; a batch fills batch; with nothing typed, both rows and batch stay empty.
    TDmDados* dm = DmDados;
    TypedDraft draft;
    draft.fields = fieldNames(batchFields());
    ds::ClientDataSet* animals = dm->cdsAnimal;
    // An insert in cdsAnimal counts as a single change only when m_keptAsNew is set. In the
    // remaining cases the batch buffer is the place to look.
    const bool changing = animals->Active()
        && (animals->State() == ds::DataSetState::Edit || (m_keptAsNew && animals->State() == ds::DataSetState::Insert));
    if (changing) {
        const QList<ds::Field*> fields = animalFields();
        QList<drafts::Pending> pending;
        for (ui::DBNumberEdit* e : {DBEdit2, DBEdit3})
            if (e->isModified())
                pending << drafts::Pending{animals->RecNo(), e->field(), e->typedText()};
        const QStringList typed = drafts::currentRow(*animals, fields, pending);
        if (animals->State() == ds::DataSetState::Insert) {
            draft.mode = TypedDraft::Mode::Insert;
        } else {
            draft.mode = TypedDraft::Mode::Edit;
            draft.key = dm->cdsAnimalID->asInteger();
            // asRead holds the values the edit started from, so that restoreChange() can tell
            // whether someone else changed the animal since. When the typed tag and farm equal
            // them, the draft goes back without rows. The farm's name is left out, as it is
            // blanked and filled along with the key.
            draft.asRead = drafts::postedRow(*animals, fields).mid(0, kOwnFields);
            if (typed.mid(0, kOwnFields) == draft.asRead)
                return draft;
        }
        draft.rows << typed;
        return draft;
    }
    QList<drafts::Pending> pending;
    // The cell being typed in is not in the buffer yet; without it the last thing typed would be
    // missing from the draft.
    if (const std::optional<ui::DBGrid::TypedCell> cell = cxGrid2->typedCell())
        pending << drafts::Pending{cell->row, cell->field, cell->text};
    auto rows = std::make_shared<const drafts::TypedRows>(*dm->cdsAnimalTemp, batchFields(),
                                                          QList<ds::Field*>{dm->cdsAnimalTempTAG, dm->cdsAnimalTempFAZENDA}, pending);
    if (rows->any())
        draft.batch = std::move(rows);
    return draft;
}

void TFrmAnimal::offerDraft()
{
    const std::optional<TypedDraft> draft = m_draft->left(fieldNames(batchFields()));
    if (!draft)
        return;
    m_draft->takeOver();
    // A refusal discards the draft, and the window stays as FormShow() left it.
    if (!ui::Dialogs::current().propose(draft->recoverQuestion())) {
        m_draft->discard();
        return;
    }
    if (draft->mode != TypedDraft::Mode::Batch) {
        restoreChange(*draft);
        return;
    }
    // The steps of Incluir are done one by one here, because btnIncluirClick() would also append
    // an empty row and show its notice. The buffer is emptied before the draft's rows go in, so
    // they are not added to older ones.
    ControlButtons(btnIncluir);
    setBatchGridVisible(true);
    DmDados->cdsAnimalTemp->EmptyDataSet();
    drafts::appendRows(*DmDados->cdsAnimalTemp, batchFields(), draft->rows);
    DmDados->cdsAnimalTemp->First();
    cxGrid2->setFocus();
}

void TFrmAnimal::restoreChange(const TypedDraft& draft)
{
    ds::ClientDataSet* animals = DmDados->cdsAnimal;
    const QList<ds::Field*> fields = animalFields();
    // The draft must have at least one row. typedNow() gives none for an edit that changed
    // nothing, so such a draft must not get here.
    const QStringList typed = draft.rows.first();
    if (draft.mode == TypedDraft::Mode::Edit) {
        // Found by key, since the row number may differ after the list was read again.
        const int row = animals->locate(DmDados->cdsAnimalID->index(), draft.key);
        if (row >= 0) {
            animals->setRecNo(row);
            // The stored values are set against those the draft's edit began with. If it began at
            // tag 100, farm 5 and the record now says farm 7, the typed values still go in, and
            // the notice tells the operator to compare before saving.
            const QStringList stored = drafts::postedRow(*animals, fields);
            btnAlterarClick(btnAlterar);
            drafts::putRow(fields, typed);
            if (stored.mid(0, kOwnFields) != draft.asRead)
                notice(QStringLiteral("O animal de tag \"%1\" foi alterado por outro usuário depois que esta alteração "
                                      "foi digitada: agora está gravado com a tag \"%2\" na fazenda %3. Confira o que "
                                      "foi digitado antes de salvar, ou cancele.")
                           .arg(draft.asRead.value(0), stored.value(0), stored.value(1)));
            return;
        }
        // There is no return after this: the typed values go on to the insert below, just as for a
        // draft that was an insert from the start.
        notice(QStringLiteral("O animal de tag \"%1\", que estava sendo alterado, foi excluído por outro usuário. "
                              "O que foi digitado foi mantido como um novo animal: salve para incluí-lo, ou cancele.")
                   .arg(draft.asRead.value(0)));
    }
    // Typed in again as a new animal, which Salvar stores, as when the record went during a save.
    TBase::btnAlterarClick(btnAlterar);
    // The call above is to the base class because this class's btnAlterarClick() would put the
    // current animal into edit and clear m_keptAsNew.
    setBatchGridVisible(false);
    animals->Append();
    drafts::putRow(fields, typed);
    // With no earlier tag, singleSave() sees the typed one as changed. The flag then leads Salvar
    // there, although the dataset is in Insert and not in Edit.
    m_tagBeforeEdit.clear();
    m_keptAsNew = true;
    DBEdit2->setFocus();
}

void TFrmAnimal::btnIncluirClick(QObject* Sender)
{
    TBase::btnIncluirClick(Sender);
    // Marks from an earlier batch are kept by tag, so they would show up again on new rows with
    // the same tags.
    markDuplicates({});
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
    m_keptAsNew = false;
    DmDados->cdsAnimal->Edit();
    // Read before anything is typed; singleSave() compares the tag with it to tell storeAnimal()
    // whether the tag changed.
    m_tagBeforeEdit = DmDados->cdsAnimalTAG->asString();
    setBatchGridVisible(false);
    DBEdit2->setFocus();
}

void TFrmAnimal::btnCancelarClick(QObject* Sender)
{
    TBase::btnCancelarClick(Sender);
    m_keptAsNew = false;
    // Cancel() drops the record or row being typed, and EmptyDataSet() then drops the batch rows
    // already posted. The draft goes last, once there is no typed work left for it to describe.
    DmDados->cdsAnimal->Cancel();
    DmDados->cdsAnimalTemp->Cancel();
    DmDados->cdsAnimalTemp->EmptyDataSet();
    markDuplicates({});
    m_draft->discard();
}

QString TFrmAnimal::discardQuestion()
{
    TDmDados* dm = DmDados;
    // The batch is asked about first, and the single edit only when no batch row is typed. An
    // empty result means there is nothing to ask. Both checks first hand over what the controls
    // hold, so this can change the record being edited.
    if (const int rows = typed::typedRows(*dm->cdsAnimalTemp, *dm->cdsAnimalTempTAG, *dm->cdsAnimalTempFAZENDA))
        return typed::discardRowsQuestion(rows);
    return typed::editHoldsChanges(*dm->cdsAnimal) ? typed::discardChangesQuestion() : QString();
}

void TFrmAnimal::discardTyped()
{
    m_keptAsNew = false;
    // Unlike btnCancelarClick(), this allows for datasets that are closed, and it touches neither
    // the buttons nor the marks.
    for (ds::ClientDataSet* d : {DmDados->cdsAnimal, DmDados->cdsAnimalTemp})
        if (d->Active())
            d->Cancel();
    if (DmDados->cdsAnimalTemp->Active())
        DmDados->cdsAnimalTemp->EmptyDataSet();
    m_draft->discard();
}

void TFrmAnimal::btnExcluirClick(QObject* Sender)
{
    TBase::btnExcluirClick(Sender);
    ds::ClientDataSet* cds = DmDados->cdsAnimal;
    if (cds->IsEmpty()) {
        notice(QStringLiteral("Não existem registros para excluir. Verifique !"));
        return;
    }
    // Kept before the delete, since the current record may be a different one by the time the
    // refusal is worded.
    const QString tag = DmDados->cdsAnimalTAG->asString();
    if (!ui::Dialogs::current().confirm(QStringLiteral("Deseja realmente excluir o animal tag: \"%1\" ?").arg(tag)))
        return;
    if (!DmDados->deleteAnimal().stored())
        notice(refusals::animalNotDeleted(tag));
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
    // A newly typed key no longer matches the name beside it, so the name is blanked. In Browse
    // there is no edit to write into, and the field is left alone.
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
    // Tested here as well as in the key table, because the context menu triggers the action
    // without passing through that table.
    if (batchGridEditing())
        ColarLinhas(QGuiApplication::clipboard()->text());
}

void TFrmAnimal::ColarLinhas(const QString& text)
{
    TDmDados* dm = DmDados;
    ds::ClientDataSet* buffer = dm->cdsAnimalTemp;
    // The longest tag allowed is the size of the buffer's TAG field, so a tag that parses also
    // fits. Farm names keep parse()'s default limit of 60.
    pasted::Block block = pasted::parse(text, dm->cdsAnimalTempTAG->size());
    // Blank text, or a header with nothing below it, leaves both lists empty: no row, no notice.
    if (block.animals.empty() && block.refused.empty())
        return;
    cxGrid2->commitEditor();   // what was being typed stays in its row
    int first = -1, added = 0;
    {
        // The grid reads the rows afresh once, and each farm is read once.
        ds::ControlsDisabled quiet(buffer);
        TDmDados::FarmLookupBatch lookups(*dm);
        // Must run before the loop, which knows farms by key only. It fills in the keys of named
        // farms and moves the animals whose name did not match to the refused list.
        matchFarmNames(block, lookups);
        // A pasted row may come without its farm: Salvar asks for the missing ones, so the
        // guard that waits for them before the next row stands aside meanwhile.
        const QScopedValueRollback<std::function<void(ds::ClientDataSet&)>> guardAside(buffer->BeforeInsert, nullptr);
        for (const pasted::Animal& a : block.animals) {
            buffer->Append();
            dm->cdsAnimalTempTAG->setAsString(a.tag);
            if (a.hasFarm) {
                // Setting the farm aborts when the lookup refuses the key. The row already holds
                // its tag by then, so it is cancelled, the line joins the refused ones and the
                // paste goes on. Other exceptions are not caught and end it.
                try {
                    dm->cdsAnimalTempFAZENDA->setAsInteger(a.farm);
                } catch (const ds::EAbort&) {
                    buffer->Cancel();
                    block.refused.push_back({a.line, pasted::unknownFarm(a.farm)});
                    continue;
                }
            }
            // Posting here settles the row before the next Append(), and RecNo() then gives the
            // place of the first one added.
            buffer->Post();
            if (first < 0)
                first = buffer->RecNo();
            ++added;
        }
    }
    // The inner block has ended, so the grid is listening again and the guard on new rows is back.
    // When no line was added, first is still -1 and the current row stays.
    if (first >= 0)
        buffer->setRecNo(first);
    cxGrid2->setFocus();
    if (!block.refused.empty()) {
        std::stable_sort(block.refused.begin(), block.refused.end(),
                         [](const pasted::RefusedLine& a, const pasted::RefusedLine& b) { return a.line < b.line; });
        notice(pasted::refusedNotice(added, block.refused));
    }
}

void TFrmAnimal::matchFarmNames(pasted::Block& block, TDmDados::FarmLookupBatch& lookups)
{
    std::vector<QString> names;
    for (const pasted::Animal& a : block.animals)
        if (!a.farmName.isEmpty())
            names.push_back(a.farmName);
    if (names.empty())
        return;
    // One call matches the names together, and its results are read back in the order the names
    // were collected.
    const std::vector<farmnames::NameMatcher::Found> found = m_farmNames->match(*DmDados->Acesso, names, DmDados->catalogue().farmNameIndexed());
    std::vector<pasted::Animal> kept;
    kept.reserve(block.animals.size());
    size_t next = 0;
    for (pasted::Animal& a : block.animals) {
        if (!a.farmName.isEmpty()) {
            const farmnames::NameMatcher::Found& f = found[next++];
            if (f.match == farmnames::Directory::Match::None) {
                block.refused.push_back({a.line, pasted::unknownFarmName(a.farmName)});
                continue;
            }
            if (f.match == farmnames::Directory::Match::Several) {
                block.refused.push_back({a.line, pasted::ambiguousFarmName(a.farmName)});
                continue;
            }
            a.farm = f.id;
            // Hands the key and name just found to the lookups used by the paste loop. hasFarm
            // needs no change, as parse() set it for named farms too.
            lookups.know(f.id, f.name);
        }
        kept.push_back(std::move(a));
    }
    block.animals = std::move(kept);
}

void TFrmAnimal::actCopiarFazendaExecute(QObject*)
{
    if (!batchGridEditing())
        return;
    // Comes before the plan, so that a farm still being typed in the row above is there to be
    // copied.
    cxGrid2->commitEditor();
    const filldown::Plan plan = filldown::plan(ui::GridTools::of(cxGrid2)->selectedViewRows(), DmDados->cdsAnimalTemp->RecNo());
    if (plan.source < 0)
        notice(QStringLiteral("Não há linha acima de onde copiar a fazenda."));
    else if (!filldown::fillFarm(*DmDados, plan))
        notice(QStringLiteral("A linha de cima não tem fazenda para copiar."));
    cxGrid2->setFocus();
}

void TFrmAnimal::markDuplicates(const duplicates::Found& found)
{
    m_marks.clear();
    for (const QString& tag : found.tags)
        m_marks.insert(tag, duplicates::whyRepeated(found, tag));
    // Called for an empty map too, so that marks already on the screen go away.
    cxGridAnimalTemp->notesChanged();
}

void TFrmAnimal::actExcluirLinhaExecute(QObject*)
{
    if (!batchGridEditing())
        return;
    // Not stored yet, so nothing to ask: a new row is dropped, a posted one removed, and
    // what was being typed in it goes too.
    cxGrid2->discardEditor();
    ds::ClientDataSet* buffer = DmDados->cdsAnimalTemp;
    // The Insert state is tested on its own because a new row that was never posted may not be in
    // RecordCount().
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
    // 1. The editor or cell being typed in hands its value over (a grid row is not posted).
    focusNextPrevChild(true);
    // UpdateRecord() fills the fields without posting, so the checks below and the stores see the
    // typed values. A refusal thrown here leaves the save before anything is stored.
    for (ds::ClientDataSet* d : {dm->cdsAnimalTemp, dm->cdsAnimal})
        if (d->isEditing())
            d->UpdateRecord();

    // The row still being typed counts: a batch of one unposted row is a batch.
    ds::ClientDataSet* buffer = dm->cdsAnimalTemp;
    // Modified() tells a row with something typed from the empty one Incluir appends: the latter
    // alone is no batch, and Salvar then stores nothing.
    const bool buffered = buffer->RecordCount() > 0 || (buffer->State() != ds::DataSetState::Browse && buffer->Modified());
    bool saved = false;
    // The batch needs cdsAnimal at rest; an open edit or a kept insert goes to singleSave() even
    // when the buffer has rows. If neither case fits, saved stays false.
    if (buffered && dm->cdsAnimal->State() == ds::DataSetState::Browse)
        saved = batchSave();
    else if (dm->cdsAnimal->State() == ds::DataSetState::Edit || m_keptAsNew)
        saved = singleSave();
    // The base class finishes the save only on success. After a refusal the window stays in its
    // editing state with what was typed.
    if (saved)
        TBase::btnSalvarClick(Sender);
}

bool TFrmAnimal::batchSave()
{
    using Kind = SaveOutcome::Kind;
    // The first attempt asks about duplicates. If it finds some, the answer picks a second
    // attempt, whose outcome replaces the first, so the switch below handles both alike.
    SaveOutcome o = DmDados->storeBatch(TDmDados::Duplicates::Ask);
    duplicates::Found found;
    if (o.kind == Kind::DuplicatesFound) {
        // Copied because o is overwritten by the second attempt, while the rows that stay behind
        // still have to be marked from it.
        found = o.duplicates;
        switch (ui::Dialogs::current().choose(duplicates::batchQuestion(found), duplicates::batchAnswers(),
                                              duplicates::kAnswerNo)) {
        case duplicates::kAnswerYes:
            o = DmDados->storeBatch(TDmDados::Duplicates::Store);
            break;
        case duplicates::kAnswerNewOnly:
            o = DmDados->storeBatch(TDmDados::Duplicates::NewOnly, found);
            break;
        // Answering no marks the repeated tags and moves to the first such row. The batch and its
        // draft stay, so the operator can mend it and save again.
        default:
            markDuplicates(found);
            DmDados->cdsAnimalTemp->setRecNo(found.firstRow);
            cxGrid2->setFocus();
            return false;
        }
    }
    switch (o.kind) {
    case Kind::Stored:
        // A partial save: with 10 rows typed and 2 repeated, 8 are stored and 2 stay. It returns
        // false so that the window keeps editing, and the draft is not discarded because rows are
        // still unsaved.
        if (o.keptRows > 0) {
            // The repeated rows stay, marked, for the operator to mend or drop.
            markDuplicates(found);
            DmDados->cdsAnimalTemp->First();
            cxGrid2->setFocus();
            notice(duplicates::newOnlyStored(o.storedRows, o.keptRows));
            return false;
        }
        markDuplicates({});
        m_draft->discard();
        PageControl1->setCurrentIndex(0);
        notice(QStringLiteral("Todos os registros foram gravados com sucesso !"));
        return true;
    case Kind::FoundStored:
        // The batch of an earlier attempt, whose result was unknown, turned out to be stored. The
        // draft is dropped only if the buffer is empty now, since rows left in it are not in the
        // database yet.
        notice(QStringLiteral("O lote foi gravado"));
        if (DmDados->cdsAnimalTemp->RecordCount() > 0)
            return false;   // rows typed after the lost save stay to be stored
        m_draft->discard();
        PageControl1->setCurrentIndex(0);
        return true;
    case Kind::FoundNotStored:
        notice(QStringLiteral("O lote não foi gravado; salve novamente"));
        cxGrid2->setFocus();
        return false;
    case Kind::InDoubt:
        notice(QStringLiteral("A conexão com o banco de dados foi perdida enquanto o lote era gravado, e ainda não se "
                              "sabe se ele foi gravado. O lote continua na janela: quando o banco de dados voltar, "
                              "tecle Salvar, e o %1 confere o que foi gravado antes de gravar de novo.")
                   .arg(QApplication::applicationName()));
        return false;
    case Kind::Incomplete:
        notice(QStringLiteral("Informar os campos \"TAG\" e \"Fazenda\" em todos os registros ante de continuar !"));
        return false;
    case Kind::FarmGone:
        notice(refusals::farmGone(o.farm));
        return false;
    default:
        notice(QStringLiteral("Houve falhas ao gravar os registros."));
        return false;
    }
}

bool TFrmAnimal::singleSave()
{
    using Kind = SaveOutcome::Kind;
    // Checked on the editors before the first store, so a tag or farm of zero or below never
    // reaches storeAnimal() from here.
    if (DBEdit2->value() <= 0 || DBEdit3->value() <= 0) {
        notice(QStringLiteral("Informar os campos \"TAG\" e \"Fazenda\" ante de continuar !"));
        return false;
    }
    // Taken before the store, which may change the current record; the question and the refusal
    // below must name the tag as typed.
    const QString tag = DmDados->cdsAnimalTAG->asString();
    const bool tagChanged = tag != m_tagBeforeEdit;
    SaveOutcome o = DmDados->storeAnimal(tagChanged, TDmDados::Duplicates::Ask);
    if (o.kind == Kind::DuplicatesFound) {
        if (!ui::Dialogs::current().confirm(duplicates::singleQuestion(tag, o.otherAnimal))) {
            // Leaving here does not touch m_keptAsNew, so an animal kept as new is still sent to
            // this method by the next Salvar.
            DBEdit2->setFocus();
            return false;
        }
        o = DmDados->storeAnimal(tagChanged, TDmDados::Duplicates::Store);
    }
    // An animal another operator deleted meanwhile is typed in again as a new one, which
    // the next Salvar stores.
    m_keptAsNew = !o.stored() && DmDados->cdsAnimal->State() == ds::DataSetState::Insert;
    // Stored and FoundStored discard the draft and return true. The other kinds return false and
    // leave the draft in place, so the typed values can still be recovered if the window goes
    // before the next attempt.
    switch (o.kind) {
    case Kind::Stored:
        m_draft->discard();
        return true;
    case Kind::FoundStored:
        m_draft->discard();
        notice(QStringLiteral("O registro foi gravado"));
        return true;
    case Kind::FoundNotStored:
        notice(QStringLiteral("O registro não foi gravado; salve novamente"));
        DBEdit2->setFocus();
        return false;
    case Kind::InDoubt:
        notice(QStringLiteral("A conexão com o banco de dados foi perdida enquanto o registro era gravado, e ainda não "
                              "se sabe se ele foi gravado. O que foi digitado continua na janela: quando o banco de "
                              "dados voltar, tecle Salvar, e o %1 confere o que foi gravado antes de gravar de novo.")
                   .arg(QApplication::applicationName()));
        return false;
    case Kind::FarmGone:
        notice(refusals::farmGone(o.farm));
        return false;
    default:
        notice(refusals::animalNotSaved(tag));
        return false;
    }
}
