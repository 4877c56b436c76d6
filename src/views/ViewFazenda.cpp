/*
 * Runs the farm window on one shared dataset, cdsFazenda: the buttons start, store or drop an
 * insert or change of a single name, and the grid and both edits show the same current record.
 * Showing the window reopens the table first, then either offers back a draft left by an earlier
 * run or, in picker mode, moves to the farm asked for. While a name is typed, the DraftKeeper
 * calls typedNow for a snapshot; cancelling, discarding or storing removes it. Saving goes through
 * nomeInformado and storeFarm, and an outcome that leaves the record pending returns to edit mode
 * through backToEditing.
 */
#include "views/ViewFazenda.h"
#include "data/DraftKeeper.h"
#include "data/DraftRows.h"
#include "data/UDados.h"
#include "ui/DBEdit.h"
#include "ui/Dialogs.h"
#include "ui/GridTools.h"
#include "ui/ReadOnlyLook.h"
#include "views/EditLabel.h"
#include "views/HerdActions.h"
#include "views/Refusals.h"
#include "views/TypedWork.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QShowEvent>
#include <QToolButton>

TFrmFazenda* FrmFazenda = nullptr;

namespace {
const QString kRegistry = QStringLiteral("fazenda");

// Built on each call, because DmDados is set at run time and a constant list here would read it
// too early. typedNow and offerDraft both use this list, so the names and values of a draft keep
// the same order.
QList<ds::Field*> draftFields()
{
    return {DmDados->cdsFazendaNOME};
}

QStringList fieldNames(const QList<ds::Field*>& fields)
{
    QStringList names;
    for (const ds::Field* f : fields)
        names << f->fieldName();
    return names;
}
} // namespace

TFrmFazenda::TFrmFazenda(QWidget* parent)
    : TBase(parent)
{
    setObjectName(QStringLiteral("FrmFazenda"));
    setWindowTitle(QStringLiteral("Cadastro - Fazenda"));

    cxGrid1DBTableView1->setDataSource(DmDados->dsFazenda);
    cxGrid1DBTableView1ID = cxGrid1DBTableView1->addColumn(QStringLiteral("ID"));
    cxGrid1DBTableView1NOME = cxGrid1DBTableView1->addColumn(QStringLiteral("NOME"));
    cxGrid1->horizontalHeader()->resizeSection(0, 80);
    cxGrid1->setAccessibleName(QStringLiteral("Fazendas"));
    ui::GridTools::of(cxGrid1)->setCountWords(QStringLiteral("fazenda"), QStringLiteral("fazendas"));
    ui::GridTools::of(cxGrid1)->setExportName(QStringLiteral("Fazendas"));

    DBEdit1 = new ui::DBEdit(GroupBox1);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setGeometry(32, 60, 73, 21);
    DBEdit1->setDataSource(DmDados->dsFazenda);
    DBEdit1->setDataField(QStringLiteral("ID"));
    DBEdit1->setReadOnly(true);
    ui::drawAsReadOnly(DBEdit1);
    DBEdit2 = new ui::DBEdit(GroupBox1);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setGeometry(32, 118, 198, 21);
    DBEdit2->setDataSource(DmDados->dsFazenda);
    DBEdit2->setDataField(QStringLiteral("NOME"));   // at most the field's 60 characters
    DBEdit2->setCharCase(ui::DBEdit::CharCase::Upper);
    Label1 = editLabel(GroupBox1, "Label1", QStringLiteral("Id"), 32, 40, DBEdit1);
    Label2 = editLabel(GroupBox1, "Label2", QStringLiteral("Nome"), 32, 98, DBEdit2);

    // Created after the edits, since the callback reads DBEdit2 as well as the dataset.
    m_draft = new DraftKeeper(DmDados->Acesso->databaseName(), kRegistry, [this] { return typedNow(); }, this);
    m_draft->watch(*DmDados->cdsFazenda);
    // The dataset alone is not enough to follow: text being typed stays in the control until it is
    // handed to the field, so the edit reports its own changes too.
    connect(DBEdit2, &ui::DBEdit::edited, m_draft, &DraftKeeper::changed);

    herd::addFarmActions(*this);

    // Stored with the edit tab in front; FormCreate brings the browse tab forward.
    PageControl1->setCurrentIndex(1);
}

void TFrmFazenda::showEvent(QShowEvent* e)
{
    TBase::showEvent(e);
    // Qt marks as spontaneous a show that comes from the window system, such as restoring a
    // minimised window. Reloading then would close the table under an edit in progress.
    if (!e->spontaneous()) {
        ui::guarded([this] { FormShow(this); });
        // A picker serves another window's edit: a farm left typed waits for the registry.
        if (!btnSelecionar->isEnabled())
            ui::guarded([this] { offerDraft(); });
        // A picker starts on its target's farm, with the keyboard in the list.
        if (btnSelecionar->isEnabled()) {
            if (FazendaInicial > 0) {
                ds::ClientDataSet* cds = DmDados->cdsFazenda;
                // The search needs the rows FormShow has just loaded. A farm that is no longer
                // there gives a negative row, and the current record stays where opening put it.
                const int row = cds->findRow(DmDados->cdsFazendaID->index(), FazendaInicial);
                if (row >= 0)
                    ui::guarded([&] { cds->setRecNo(row); });
            }
            cxGrid1->setFocus(Qt::OtherFocusReason);
        }
    }
}

void TFrmFazenda::FormShow(QObject*)
{
    DmDados->cdsFazenda->Close();
    DmDados->cdsFazenda->Open();
}

// A draft without rows means there is nothing to keep. For a stored "BOA VISTA", a change that
// still reads "BOA VISTA" returns no rows, while "BOA VISTA 2" returns one row, with the farm's
// key and the old name in asRead for a later comparison.
TypedDraft TFrmFazenda::typedNow() const
{
    TypedDraft draft;
    ds::ClientDataSet* cds = DmDados->cdsFazenda;
    if (!cds->Active() || !cds->isEditing())
        return draft;
    const QList<ds::Field*> fields = draftFields();
    draft.fields = fieldNames(fields);
    QList<drafts::Pending> pending;
    // A modified edit may hold text its field has not received yet, so that text is passed along
    // to be used for the current row. Without it the draft would lag behind the screen.
    if (DBEdit2->isModified())
        pending << drafts::Pending{cds->RecNo(), DmDados->cdsFazendaNOME, DBEdit2->typedText()};
    const QStringList typed = drafts::currentRow(*cds, fields, pending);
    if (cds->State() == ds::DataSetState::Insert) {
        draft.mode = TypedDraft::Mode::Insert;
        if (typed.join(QString()).isEmpty())
            return draft;
    } else {
        draft.mode = TypedDraft::Mode::Edit;
        draft.key = DmDados->cdsFazendaID->asInteger();
        draft.asRead = drafts::postedRow(*cds, fields);
        if (typed == draft.asRead)
            return draft;
    }
    draft.rows << typed;
    return draft;
}

// Must run after FormShow, because it looks the farm up in the open table. It goes through the
// ordinary button handlers, so a recovered draft is in the same state as one typed by hand and is
// saved or cancelled the same way.
void TFrmFazenda::offerDraft()
{
    const QList<ds::Field*> fields = draftFields();
    const std::optional<TypedDraft> draft = m_draft->left(fieldNames(fields));
    if (!draft)
        return;
    m_draft->takeOver();
    if (!ui::Dialogs::current().propose(draft->recoverQuestion())) {
        m_draft->discard();
        return;
    }
    ds::ClientDataSet* cds = DmDados->cdsFazenda;
    if (draft->mode == TypedDraft::Mode::Edit) {
        const int row = cds->locate(DmDados->cdsFazendaID->index(), draft->key);
        if (row >= 0) {
            cds->setRecNo(row);
            // Taken before the draft's name goes into the row. If the draft was begun on "SANTA
            // RITA" and the table now holds "SANTA CLARA", the two differ and the notice quotes
            // "SANTA CLARA"; the typed name stays in the edit either way.
            const QStringList stored = drafts::postedRow(*cds, fields);
            btnAlterarClick(btnAlterar);
            drafts::putRow(fields, draft->rows.first());
            if (stored != draft->asRead)
                ui::Dialogs::current().notice(
                    QStringLiteral("A fazenda %1 foi alterada por outro usuário depois que esta alteração foi digitada: "
                                   "o nome gravado agora é \"%2\". Confira o nome digitado antes de salvar, ou cancele.")
                        .arg(draft->key)
                        .arg(stored.value(0)));
            return;
        }
        ui::Dialogs::current().notice(
            QStringLiteral("A fazenda %1, que estava sendo alterada, foi excluída por outro usuário. "
                           "O nome digitado foi mantido como uma nova fazenda: salve para incluí-la, ou cancele.")
                .arg(draft->key));
    }
    // Reached by a draft of a new farm and by a change whose farm is gone. In the second case only
    // the typed name is carried over, not the old key.
    btnIncluirClick(btnIncluir);
    drafts::putRow(fields, draft->rows.first());
}

void TFrmFazenda::btnIncluirClick(QObject* Sender)
{
    // The base handler comes first because it enables the group box, and Qt gives no focus to a
    // control inside a disabled one.
    TBase::btnIncluirClick(Sender);
    DmDados->cdsFazenda->Append();
    DBEdit2->setFocus();
}

void TFrmFazenda::btnAlterarClick(QObject* Sender)
{
    TBase::btnAlterarClick(Sender);
    DmDados->cdsFazenda->Edit();
    // btnSalvarClick compares against this to tell whether the name changed. offerDraft puts the
    // recovered name in only after this handler returns, so a recovered rename still counts as a
    // change.
    m_nameBeforeEdit = DmDados->cdsFazendaNOME->asString();
    DBEdit2->setFocus();
}

void TFrmFazenda::btnExcluirClick(QObject* Sender)
{
    TBase::btnExcluirClick(Sender);
    ds::ClientDataSet* cds = DmDados->cdsFazenda;
    if (cds->IsEmpty()) {
        ui::Dialogs::current().notice(QStringLiteral("Não existem registros para excluir. Verifique !"));
        return;
    }
    // Read while the farm is still the current record; the question and both refusals quote it. A
    // successful deletion shows no message.
    const QString nome = DmDados->cdsFazendaNOME->asString();
    if (!ui::Dialogs::current().confirm(QStringLiteral("Deseja realmente excluir a fazenda: \"%1\"").arg(nome)))
        return;
    switch (DmDados->deleteFarm().kind) {
    case SaveOutcome::Kind::Stored:
        break;
    case SaveOutcome::Kind::FarmHasAnimals:
        ui::Dialogs::current().notice(refusals::farmWithAnimals(nome));
        break;
    default:
        ui::Dialogs::current().notice(refusals::farmNotDeleted(nome));
    }
}

void TFrmFazenda::btnCancelarClick(QObject* Sender)
{
    TBase::btnCancelarClick(Sender);
    DmDados->cdsFazenda->Cancel();
    // Without this the cancelled name would be offered back at a later showing.
    m_draft->discard();
}

QString TFrmFazenda::discardQuestion()
{
    return typed::editHoldsChanges(*DmDados->cdsFazenda) ? typed::discardChangesQuestion() : QString();
}

void TFrmFazenda::discardTyped()
{
    // The window can be left with the table closed, so the cancel is conditional, but the draft is
    // dropped in both cases.
    if (DmDados->cdsFazenda->Active())
        DmDados->cdsFazenda->Cancel();
    m_draft->discard();
}

bool TFrmFazenda::nomeInformado()
{
    ds::Field* nome = DmDados->cdsFazendaNOME;
    const QString typedName = nome->asString();
    const QString clean = typedName.simplified();
    // "  BOA   VISTA " becomes "BOA VISTA" in the field itself, so the later read in
    // btnSalvarClick gets the tidied name. A name of blanks alone becomes empty and is refused
    // below.
    if (clean != typedName)
        nome->setAsString(clean);
    if (!clean.isEmpty())
        return true;
    ui::Dialogs::current().notice(QStringLiteral("Informar o nome da fazenda antes de continuar."));
    backToEditing();   // the insert or change still pending
    return false;
}

void TFrmFazenda::backToEditing()
{
    // Sets the buttons only. Calling btnAlterarClick instead would run Edit again on the pending
    // record and overwrite m_nameBeforeEdit with the typed name, so the next save would see no
    // change.
    ControlButtons(btnAlterar);
    DBEdit2->setFocus();
}

void TFrmFazenda::btnSalvarClick(QObject* Sender)
{
    // Browse mode: disabling the group box hands the typed name to its field.
    TBase::btnSalvarClick(Sender);
    if (!nomeInformado())
        return;
    const QString nome = DmDados->cdsFazendaNOME->asString();
    SaveOutcome o;
    try {
        const bool nameChanged = nome != m_nameBeforeEdit;
        // The first attempt asks about similar names. Only after the operator agrees is the store
        // repeated with Duplicates::Store; a refusal leaves the record pending for correction.
        o = DmDados->storeFarm(TDmDados::Duplicates::Ask, nameChanged);
        if (o.kind == SaveOutcome::Kind::NameNear) {
            if (!ui::Dialogs::current().confirm(
                    QStringLiteral("Já existe a fazenda %1. Gravar mesmo assim?").arg(o.otherFarm))) {
                backToEditing();
                return;
            }
            o = DmDados->storeFarm(TDmDados::Duplicates::Store, nameChanged);
        }
    } catch (...) {
        // What was typed is still being edited, for another try.
        if (DmDados->cdsFazenda->State() != ds::DataSetState::Browse)
            backToEditing();
        // Passed on to the caller, so none of the outcomes below is handled. A dataset already
        // back in browse state has nothing pending, hence the check before returning to edit mode.
        throw;
    }
    // The base handler has already switched to browse mode, so each outcome that keeps the record
    // pending must call backToEditing. It does so before its notice, and the draft is left in
    // place.
    switch (o.kind) {
    case SaveOutcome::Kind::Stored:
        m_draft->discard();
        break;
    case SaveOutcome::Kind::FoundStored:
        ui::Dialogs::current().notice(QStringLiteral("A fazenda foi gravada"));
        break;
    case SaveOutcome::Kind::FoundNotStored:
        backToEditing();
        ui::Dialogs::current().notice(QStringLiteral("A fazenda não foi gravada; salve novamente"));
        break;
    case SaveOutcome::Kind::InDoubt:
        backToEditing();
        ui::Dialogs::current().notice(
            QStringLiteral("A conexão com o banco de dados foi perdida enquanto a fazenda era gravada, e ainda não se "
                           "sabe se ela foi gravada. O que foi digitado continua na janela: quando o banco de dados "
                           "voltar, tecle Salvar, e o %1 confere o que foi gravado antes de gravar de novo.")
                .arg(QApplication::applicationName()));
        break;
    case SaveOutcome::Kind::NameTaken:
        ui::Dialogs::current().notice(
            QStringLiteral("Já existe uma fazenda chamada: \"%1\". O processo será encerrado!").arg(nome));
        // Unlike the other refusals, this one ends the edit: the window stays in browse mode and
        // the typed name is gone.
        DmDados->cdsFazenda->Cancel();
        m_draft->discard();   // the insert ends here, and what was typed with it
        break;
    default:
        backToEditing();
        ui::Dialogs::current().notice(refusals::farmNotSaved(nome));
    }
}

void TFrmFazenda::btnAnteriorClick(QObject* Sender)
{
    TBase::btnAnteriorClick(Sender);
    cxGrid1->Prior();   // the rows as shown; the dataset's own order when none is chosen
}

void TFrmFazenda::btnProximoClick(QObject* Sender)
{
    TBase::btnProximoClick(Sender);
    // With farms 1 "B", 2 "C" and 3 "A" shown by name, going on from "A" leads to farm 1, although
    // 3 is the last key.
    cxGrid1->Next();
}
