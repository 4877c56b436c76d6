// The grid model over a dataset: rows read straight from the dataset, headers from the
// fields, exactly the model signals of what changed, and edits that go through the data
// source to the field of the current row.
#include <QAbstractItemModelTester>
#include <QtTest>

#include "ScriptedDialogs.h"
#include "dataset/Abort.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"
#include "ui/DataSetModel.h"

namespace {

struct Farms {
    Farms()
    {
        id = cds.addField(QStringLiteral("ID"), ds::FieldType::Integer);
        id->setDisplayLabel(QStringLiteral("Id"));
        nome = cds.addField(QStringLiteral("NOME"), ds::FieldType::String, 60);
        nome->setDisplayLabel(QStringLiteral("Nome"));
        note = cds.addField(QStringLiteral("NOTE"), ds::FieldType::String, 10);   // no label, no column
        cds.CreateDataSet();
        model.setDataSource(&source);
        model.addColumn(QStringLiteral("ID"));
        model.addColumn(QStringLiteral("nome"));
    }
    void add(int key, const QString& name)
    {
        cds.Append();
        id->setAsInteger(key);
        nome->setAsString(name);
        cds.Post();
    }

    ds::ClientDataSet cds{QStringLiteral("cds")};
    ds::DataSource source{&cds};
    ds::Field* id;
    ds::Field* nome;
    ds::Field* note;
    ui::DataSetModel model;
};

} // namespace

class TestUiModel : public QObject {
    Q_OBJECT

private slots:
    void readsRowsAndHeaders();
    void staysConsistentThroughEveryOperation();
    void signalsExactlyWhatChanged();
    void editsGoThroughTheCurrentRow();
    void refusedAssignmentIsSilent();
};

void TestUiModel::readsRowsAndHeaders()
{
    Farms f;
    f.add(1, QStringLiteral("BOA VISTA"));
    f.add(2, QStringLiteral("SÃO JOÃO"));
    QCOMPARE(f.model.rowCount(), 2);
    QCOMPARE(f.model.columnCount(), 2);
    QCOMPARE(f.model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Id"));
    QCOMPARE(f.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    QCOMPARE(f.model.data(f.model.index(1, 1)).toString(), QStringLiteral("SÃO JOÃO"));
    QCOMPARE(f.model.data(f.model.index(0, 0)).toString(), QStringLiteral("1"));
    QCOMPARE(f.model.data(f.model.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
             Qt::AlignRight);
    QVERIFY(!(f.model.flags(f.model.index(0, 1)) & Qt::ItemIsEditable));   // read-only unless asked

    // A column without a caption of its own shows the field's name when it has no label.
    f.model.addColumn(QStringLiteral("NOTE"));
    QCOMPARE(f.model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("NOTE"));
    f.model.column(2)->setCaption(QStringLiteral("Obs"));
    QCOMPARE(f.model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Obs"));

    // The row being appended is a row of the model, shown from the edit buffer.
    f.cds.Append();
    f.nome->setAsString(QStringLiteral("NOVA"));
    QCOMPARE(f.model.rowCount(), 3);
    QCOMPARE(f.model.data(f.model.index(2, 1)).toString(), QStringLiteral("NOVA"));
    f.cds.Close();
    QCOMPARE(f.model.rowCount(), 0);
}

void TestUiModel::staysConsistentThroughEveryOperation()
{
    Farms f;
    QAbstractItemModelTester tester(&f.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.model.setEditable(true);
    for (int i = 1; i <= 5; ++i)
        f.add(i, QStringLiteral("F%1").arg(i));
    f.cds.setRecNo(2);
    f.cds.Edit();
    f.nome->setAsString(QStringLiteral("CHANGED"));
    f.cds.Cancel();
    f.cds.Edit();
    f.nome->setAsString(QStringLiteral("CHANGED"));
    f.cds.Post();
    f.cds.Delete();
    f.cds.Append();
    f.cds.Cancel();
    f.cds.Append();
    f.id->setAsInteger(9);
    f.cds.First();   // posts the new row
    QVERIFY(f.model.setData(f.model.index(3, 1), QStringLiteral("BY GRID")));
    f.cds.Post();
    f.cds.discardRowsFrom(3);
    {
        // Bulk work with the controls silenced: one reset when they come back.
        QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
        ds::ControlsDisabled quiet(&f.cds);
        for (int i = 20; i < 25; ++i)
            f.add(i, QStringLiteral("Q%1").arg(i));
        f.cds.First();
        f.cds.Delete();
        QCOMPARE(reset.count(), 0);
    }
    QCOMPARE(f.model.rowCount(), f.cds.visibleRowCount());
    f.cds.EmptyDataSet();
    f.cds.Close();
    f.cds.CreateDataSet();
    f.add(7, QStringLiteral("AFTER"));
    QCOMPARE(f.model.rowCount(), 1);
}

void TestUiModel::signalsExactlyWhatChanged()
{
    Farms f;
    f.add(1, QStringLiteral("A"));
    f.add(2, QStringLiteral("B"));
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);

    // One field assigned: its one cell.
    f.cds.setRecNo(1);
    f.cds.Edit();
    f.nome->setAsString(QStringLiteral("BB"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), f.model.index(1, 1));
    QCOMPARE(changed[0][1].toModelIndex(), f.model.index(1, 1));

    // A field no column shows: nothing.
    changed.clear();
    f.note->setAsString(QStringLiteral("x"));
    QCOMPARE(changed.count(), 0);

    // Cancelling an edit: the whole row may have changed back.
    f.cds.Cancel();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), f.model.index(1, 0));
    QCOMPARE(changed[0][1].toModelIndex(), f.model.index(1, 1));
    QCOMPARE(f.model.data(f.model.index(1, 1)).toString(), QStringLiteral("B"));

    // Appending and cancelling the new row: one row in at the end, the same row out.
    f.cds.Append();
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted[0][1].toInt(), 2);
    QCOMPARE(inserted[0][2].toInt(), 2);
    f.cds.Cancel();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed[0][1].toInt(), 2);

    // Deleting a row: that row out; moving: no model signal at all.
    changed.clear();
    f.cds.First();
    f.cds.Delete();
    QCOMPARE(removed.count(), 2);
    QCOMPARE(removed[1][1].toInt(), 0);
    f.cds.Next();
    f.cds.Prior();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(reset.count(), 0);

    // Closing and emptying: a reset each.
    f.cds.EmptyDataSet();
    QCOMPARE(reset.count(), 1);
    f.cds.Close();
    QCOMPARE(reset.count(), 2);
}

void TestUiModel::editsGoThroughTheCurrentRow()
{
    Farms f;
    f.add(1, QStringLiteral("A"));
    f.add(2, QStringLiteral("B"));
    f.model.setEditable(true);
    f.model.column(0)->setReadOnly(true);
    QVERIFY(!(f.model.flags(f.model.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(f.model.flags(f.model.index(0, 1)) & Qt::ItemIsEditable);
    QVERIFY(!f.model.setData(f.model.index(0, 0), 5));

    // An editor left as it was assigns nothing and starts no edit.
    f.cds.First();
    QVERIFY(f.model.setData(f.model.index(1, 1), QStringLiteral("B")));
    QCOMPARE(f.cds.State(), ds::DataSetState::Browse);
    QCOMPARE(f.cds.RecNo(), 0);

    // A new value makes its row current and puts it in edit state.
    QVERIFY(f.model.setData(f.model.index(1, 1), QStringLiteral("NEW")));
    QCOMPARE(f.cds.RecNo(), 1);
    QCOMPARE(f.cds.State(), ds::DataSetState::Edit);
    QCOMPARE(f.nome->asString(), QStringLiteral("NEW"));
    f.cds.Post();

    // A source that does not edit by itself refuses the cell.
    f.source.setAutoEdit(false);
    QVERIFY(!f.model.setData(f.model.index(0, 1), QStringLiteral("NO")));
    QCOMPARE(f.cds.State(), ds::DataSetState::Browse);
    QCOMPARE(f.model.data(f.model.index(0, 1)).toString(), QStringLiteral("A"));
}

void TestUiModel::refusedAssignmentIsSilent()
{
    Farms f;
    ScriptedDialogs dialogs;
    f.add(1, QStringLiteral("A"));
    f.model.setEditable(true);
    f.nome->onValidate = [](ds::Field& field) {
        if (field.asString() == QLatin1String("BAD"))
            ds::Abort();
    };
    QVERIFY(!f.model.setData(f.model.index(0, 1), QStringLiteral("BAD")));
    QCOMPARE(f.model.data(f.model.index(0, 1)).toString(), QStringLiteral("A"));
    QVERIFY(dialogs.all.isEmpty());

    // Any other error reaches the default error dialog.
    f.nome->onValidate = [](ds::Field&) { throw std::runtime_error("falhou"); };
    QVERIFY(!f.model.setData(f.model.index(0, 1), QStringLiteral("X")));
    QCOMPARE(dialogs.errors, QStringList{QStringLiteral("falhou")});
}

QTEST_MAIN(TestUiModel)
#include "tst_ui_model.moc"
