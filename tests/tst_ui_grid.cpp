// The data grid: its current row and the dataset's stay in step; browse mode is read-only;
// data-entry mode appends with Down (through the dataset's guard), posts the row it leaves,
// drops an untouched new row, moves with Tab across the editable cells, cancels with Escape,
// deletes nothing, keeps a value being typed when it loses the focus, and presses a cell's
// button with the row current and editable.
#include <QtTest>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ScriptedDialogs.h"
#include "Typing.h"
#include "dataset/Abort.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"
#include "ui/DBGrid.h"
#include "ui/DataSetModel.h"

namespace {

// A grid of (TAG text 15, FAZENDA integer with a button, NOME read-only) beside an edit.
struct Fixture {
    Fixture(bool dataEntry)
    {
        tag = cds.addField(QStringLiteral("TAG"), ds::FieldType::String, 15);
        farm = cds.addField(QStringLiteral("FAZENDA"), ds::FieldType::Integer);
        farm->setDisplayLabel(QStringLiteral("Fazenda"));
        name = cds.addField(QStringLiteral("NOME"), ds::FieldType::String, 60);
        cds.CreateDataSet();
        model.setDataSource(&source);
        model.addColumn(QStringLiteral("TAG"))->setEditor(ui::GridColumn::Editor::Number);
        farmColumn = model.addColumn(QStringLiteral("FAZENDA"));
        farmColumn->setEditor(ui::GridColumn::Editor::Button);
        model.addColumn(QStringLiteral("NOME"))->setReadOnly(true);
        auto* layout = new QVBoxLayout(&window);
        grid = new ui::DBGrid(&window);
        grid->setDataEntry(dataEntry);
        grid->setDataModel(&model);
        other = new QLineEdit(&window);
        layout->addWidget(grid);
        layout->addWidget(other);
        window.resize(500, 300);
    }
    bool show()
    {
        return showActive(&window);
    }
    void add(const QString& t, int f)
    {
        cds.Append();
        tag->setAsString(t);
        farm->setAsInteger(f);
        cds.Post();
    }
    // Types into whatever has the focus (the first key opens the cell's editor).
    void type(const QString& text)
    {
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    QModelIndex current() const { return grid->currentIndex(); }
    // A cell as the grid shows it (its rows pass through the grid's own order).
    QModelIndex cell(int row, int column) const { return grid->model()->index(row, column); }

    ds::ClientDataSet cds{QStringLiteral("buffer")};
    ds::DataSource source{&cds};
    ds::Field* tag;
    ds::Field* farm;
    ds::Field* name;
    ui::DataSetModel model;
    ui::GridColumn* farmColumn;
    QWidget window;
    ui::DBGrid* grid;
    QLineEdit* other;
};

} // namespace

class TestUiGrid : public QObject {
    Q_OBJECT

private slots:
    void currentRowFollowsBothWays();
    void rowsDroppedByTheDataSetMoveNothing();
    void browseModeIsReadOnly();
    void oddRowsHaveTheirStyle();
    void downOnTheLastRowAppends();
    void leavingARowPostsOrDropsIt();
    void typedValueStaysWhenTheGridLosesTheFocus();
    void tabMovesAcrossEditableCellsAndAppends();
    void escapeCancelsAndNothingDeletes();
    void cellButtonRunsOnItsRow();
    void numberCellTakesDigitsOnly();
    void refusedCellRunsItsRuleOnceAndStays();
};

void TestUiGrid::currentRowFollowsBothWays()
{
    Fixture f(false);
    for (int i = 1; i <= 4; ++i)
        f.add(QString::number(i), i);
    QVERIFY(f.show());
    f.cds.First();
    QCOMPARE(f.current().row(), 0);
    f.cds.Last();
    QCOMPARE(f.current().row(), 3);
    f.cds.Prior();
    QCOMPARE(f.current().row(), 2);

    // A click on a row, and the arrow keys, move the dataset.
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.grid->visualRect(f.cell(0, 1)).center());
    QCOMPARE(f.cds.RecNo(), 0);
    QTest::keyClick(f.grid, Qt::Key_Down);
    QCOMPARE(f.cds.RecNo(), 1);
    QVERIFY(f.grid->selectionModel()->isRowSelected(1, QModelIndex()));

    // Reloading puts the view on the dataset's row again.
    f.cds.EmptyDataSet();
    QVERIFY(!f.current().isValid());
    f.add(QStringLiteral("9"), 9);
    QCOMPARE(f.current().row(), 0);
}

void TestUiGrid::rowsDroppedByTheDataSetMoveNothing()
{
    Fixture f(false);
    ScriptedDialogs dialogs;
    f.tag->setRequired(true);
    for (int i = 1; i <= 3; ++i)
        f.add(QString::number(i), i);
    QVERIFY(f.show());
    f.cds.setRecNo(1);
    // A new row the grid shows as current, cancelled by the program: nothing is posted.
    f.cds.Append();
    QCOMPARE(f.current().row(), 3);
    f.cds.Cancel();
    QVERIFY2(dialogs.all.isEmpty(), qPrintable(dialogs.all.join(QLatin1Char('|'))));
    QCOMPARE(f.cds.RecordCount(), 3);
    QCOMPARE(f.current().row(), f.cds.RecNo());
    // A deleted row: the view takes the dataset's new current row.
    f.cds.setRecNo(1);
    f.cds.Delete();
    QCOMPARE(f.cds.RecNo(), 1);
    QCOMPARE(f.current().row(), 1);
    QCOMPARE(f.grid->model()->data(f.current()).toString(), QStringLiteral("3"));
}

void TestUiGrid::browseModeIsReadOnly()
{
    Fixture f(false);
    f.add(QStringLiteral("1"), 1);
    f.add(QStringLiteral("2"), 2);
    QVERIFY(f.show());
    f.grid->setFocus();
    QTest::keyClicks(f.grid, QStringLiteral("77"));
    QTest::keyClick(f.grid, Qt::Key_F2);
    QCOMPARE(f.cds.State(), ds::DataSetState::Browse);
    QVERIFY(!f.grid->indexWidget(f.grid->currentIndex()));
    QCOMPARE(f.model.data(f.model.index(1, 0)).toString(), QStringLiteral("2"));
    // Down on the last row appends nothing; Tab leaves the grid.
    f.cds.Last();
    QTest::keyClick(f.grid, Qt::Key_Down);
    QCOMPARE(f.model.rowCount(), 2);
    QTest::keyClick(f.grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.other);
}

void TestUiGrid::oddRowsHaveTheirStyle()
{
    Fixture f(false);
    const QColor odd(255, 255, 225);
    f.grid->setOddRowStyle({QBrush(odd), Qt::black});
    for (int i = 1; i <= 4; ++i)
        f.add(QString(), i);   // empty TAG cells: nothing painted over the background
    QVERIFY(f.show());
    f.grid->clearSelection();
    f.grid->setCurrentIndex(QModelIndex());
    const QImage image = f.grid->viewport()->grab().toImage();
    const auto colourAt = [&](int row) {
        return image.pixelColor(f.grid->visualRect(f.cell(row, 0)).center());
    };
    QCOMPARE(colourAt(1), odd);
    QCOMPARE(colourAt(3), odd);
    QVERIFY(colourAt(0) != odd);
    QVERIFY(colourAt(2) != odd);
}

void TestUiGrid::downOnTheLastRowAppends()
{
    Fixture f(true);
    ScriptedDialogs dialogs;
    QVERIFY(f.show());
    f.grid->setFocus();

    // On an empty grid Down starts the first row; on an untouched new row it does nothing.
    QTest::keyClick(f.grid, Qt::Key_Down);
    QCOMPARE(f.model.rowCount(), 1);
    QCOMPARE(f.cds.State(), ds::DataSetState::Insert);
    QCOMPARE(f.current(), f.cell(0, 0));
    QTest::keyClick(f.grid, Qt::Key_Down);
    QCOMPARE(f.model.rowCount(), 1);

    // The dataset's guard refuses a new row while the current one is incomplete.
    f.cds.BeforeInsert = [&](ds::ClientDataSet& d) {
        if (d.RecordCount() > 0 && f.farm->asInteger() < 1) {
            ui::Dialogs::current().notice(QStringLiteral("incompleta"));
            ds::Abort();
        }
    };
    f.type(QStringLiteral("15"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(f.model.rowCount(), 1);        // posted, then the guard said no
    QCOMPARE(f.cds.RecordCount(), 1);
    QCOMPARE(dialogs.notices, QStringList{QStringLiteral("incompleta")});
    QCOMPARE(f.current().row(), 0);

    f.grid->setCurrentIndex(f.cell(0, 1));
    f.type(QStringLiteral("3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(f.model.rowCount(), 2);
    QCOMPARE(f.cds.RecordCount(), 1);
    QCOMPARE(f.current(), f.cell(1, 0));   // the new row, on its first editable cell
    QCOMPARE(f.model.data(f.model.index(0, 1)).toString(), QStringLiteral("3"));
    // Insert appends too.
    f.type(QStringLiteral("16"));
    f.grid->setCurrentIndex(f.cell(1, 1));
    f.type(QStringLiteral("4"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    QCOMPARE(f.model.rowCount(), 3);
}

void TestUiGrid::leavingARowPostsOrDropsIt()
{
    Fixture f(true);
    f.add(QStringLiteral("1"), 1);
    QVERIFY(f.show());
    f.grid->setFocus();
    f.cds.Last();
    QTest::keyClick(f.grid, Qt::Key_Down);
    QCOMPARE(f.model.rowCount(), 2);
    // Untouched: moving up drops it.
    QTest::keyClick(f.grid, Qt::Key_Up);
    QCOMPARE(f.model.rowCount(), 1);
    QCOMPARE(f.cds.State(), ds::DataSetState::Browse);
    QCOMPARE(f.current().row(), 0);

    // Typed into: moving up posts it.
    QTest::keyClick(f.grid, Qt::Key_Down);
    f.type(QStringLiteral("22"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(f.cds.State(), ds::DataSetState::Browse);
    QCOMPARE(f.cds.RecordCount(), 2);
    QCOMPARE(f.model.data(f.model.index(1, 0)).toString(), QStringLiteral("22"));
    QCOMPARE(f.current().row(), 0);

    // Editing a stored row and clicking another one posts the change.
    f.type(QStringLiteral("5"));
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.grid->visualRect(f.cell(1, 2)).center());
    QCOMPARE(f.cds.State(), ds::DataSetState::Browse);
    QCOMPARE(f.cds.RecNo(), 1);
    QCOMPARE(f.model.data(f.model.index(0, 0)).toString(), QStringLiteral("5"));
}

void TestUiGrid::typedValueStaysWhenTheGridLosesTheFocus()
{
    Fixture f(true);
    QVERIFY(f.show());
    f.grid->setFocus();
    QTest::keyClick(f.grid, Qt::Key_Down);
    f.type(QStringLiteral("123"));
    QVERIFY(QApplication::focusWidget() != f.grid);   // the cell's editor
    f.other->setFocus();
    QCOMPARE(f.cds.State(), ds::DataSetState::Insert);   // written, not posted
    QCOMPARE(f.tag->asString(), QStringLiteral("123"));
    QCOMPARE(f.cds.RecordCount(), 0);

    // A post asked for while the editor is open takes what it shows.
    f.grid->setFocus();
    f.grid->setCurrentIndex(f.cell(0, 0));
    f.type(QStringLiteral("45"));
    f.cds.Post();
    QCOMPARE(f.cds.RecordCount(), 1);
    QCOMPARE(f.model.data(f.model.index(0, 0)).toString(), QStringLiteral("45"));
}

void TestUiGrid::tabMovesAcrossEditableCellsAndAppends()
{
    Fixture f(true);
    QVERIFY(f.show());
    f.grid->setFocus();
    QTest::keyClick(f.grid, Qt::Key_Down);
    f.type(QStringLiteral("7"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);   // from the editor
    QCOMPARE(f.current(), f.cell(0, 1));
    QCOMPARE(f.tag->asString(), QStringLiteral("7"));
    f.type(QStringLiteral("2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);   // NOME is skipped: a new row
    QCOMPARE(f.model.rowCount(), 2);
    QCOMPARE(f.current(), f.cell(1, 0));
    QCOMPARE(f.model.data(f.model.index(0, 1)).toString(), QStringLiteral("2"));
    QVERIFY(f.grid->hasFocus());
    // Backwards, without an editor open.
    QTest::keyClick(f.grid, Qt::Key_Backtab);
    QCOMPARE(f.current(), f.cell(0, 1));
    QCOMPARE(f.model.rowCount(), 1);   // the untouched new row was dropped
    // Ctrl+Tab leaves the grid, from an open editor too, keeping what was typed.
    QTest::keyClick(f.grid, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), f.other);
    f.grid->setFocus();
    f.type(QStringLiteral("8"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), f.other);
    QCOMPARE(f.model.data(f.model.index(0, 1)).toString(), QStringLiteral("8"));
    QCOMPARE(f.model.rowCount(), 1);
}

void TestUiGrid::escapeCancelsAndNothingDeletes()
{
    Fixture f(true);
    f.add(QStringLiteral("1"), 1);
    f.add(QStringLiteral("2"), 2);
    QVERIFY(f.show());
    f.grid->setFocus();
    QTest::keyClick(f.grid, Qt::Key_Down);
    QCOMPARE(f.cds.State(), ds::DataSetState::Insert);
    f.type(QStringLiteral("9"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);   // closes the editor
    QTest::keyClick(f.grid, Qt::Key_Escape);                          // cancels the row
    QCOMPARE(f.cds.State(), ds::DataSetState::Browse);
    QCOMPARE(f.model.rowCount(), 2);

    QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(f.grid, Qt::Key_Delete);
    QCOMPARE(f.cds.RecordCount(), 2);
}

void TestUiGrid::cellButtonRunsOnItsRow()
{
    Fixture f(true);
    f.add(QStringLiteral("1"), 1);
    f.add(QStringLiteral("2"), 2);
    QVERIFY(f.show());
    int pressed = 0;
    int rowSeen = -1;
    ds::DataSetState stateSeen = ds::DataSetState::Inactive;
    QObject::connect(f.farmColumn, &ui::GridColumn::buttonClicked, [&](int button) {
        QCOMPARE(button, 0);
        ++pressed;
        rowSeen = f.cds.RecNo();
        stateSeen = f.cds.State();
        f.farm->setAsInteger(40 + rowSeen);
    });

    // The painted button of another row: that row becomes current and editable.
    f.cds.First();
    const QRect cell = f.grid->visualRect(f.cell(1, 1));
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 5, cell.center().y()));
    QCOMPARE(pressed, 1);
    QCOMPARE(rowSeen, 1);
    QCOMPARE(stateSeen, ds::DataSetState::Edit);
    QCOMPARE(f.model.data(f.model.index(1, 1)).toString(), QStringLiteral("41"));
    // A click on the cell's text opens no button.
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 5, cell.center().y()));
    QCOMPARE(pressed, 1);

    // F4 while typing in the cell: the typed key gives way to the choice.
    f.grid->setFocus();
    f.grid->setCurrentIndex(f.cell(0, 1));
    f.type(QStringLiteral("99"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QCOMPARE(pressed, 2);
    QCOMPARE(rowSeen, 0);
    QCOMPARE(f.farm->asInteger(), 40);
    QVERIFY(!f.grid->indexWidget(f.cell(0, 1)));
    // Alt+Down on the cell, no editor open.
    QTest::keyClick(f.grid, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(pressed, 3);
    QCOMPARE(f.model.rowCount(), 2);
}

void TestUiGrid::numberCellTakesDigitsOnly()
{
    Fixture f(true);
    QVERIFY(f.show());
    f.grid->setFocus();
    QTest::keyClick(f.grid, Qt::Key_Down);
    f.type(QStringLiteral("1a-2.3"));
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(QApplication::focusWidget(), '9');
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("123999999999999"));   // 15 digits, the TAG's size
    QCOMPARE(editor->alignment() & Qt::AlignRight, Qt::AlignRight);
    // The farm key cell is a 32-bit number and may be typed too.
    QTest::keyClick(editor, Qt::Key_Tab);
    f.type(QStringLiteral("99999999999"));
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QCOMPARE(editor->text(), QStringLiteral("999999999"));
    f.other->setFocus();
    QCOMPARE(f.farm->asInteger(), 999999999);
}

// A rule's notice is a window of its own: it takes the focus from the cell's editor while
// the value is being handed over.
void TestUiGrid::refusedCellRunsItsRuleOnceAndStays()
{
    struct BoxDialogs : ScriptedDialogs {
        void notice(const QString& text) override
        {
            ScriptedDialogs::notice(text);
            QWidget box;
            box.resize(200, 80);
            QVERIFY(showActive(&box));
        }
    } dialogs;
    Fixture f(true);
    int runs = 0;
    f.farm->onValidate = [&](ds::Field& field) {
        ++runs;
        if (field.asInteger() == 99) {
            ui::Dialogs::current().notice(QStringLiteral("inexistente"));
            ds::Abort();
        }
    };
    QVERIFY(f.show());
    f.grid->setFocus();
    QTest::keyClick(f.grid, Qt::Key_Down);
    f.type(QStringLiteral("5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    f.type(QStringLiteral("99"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(runs, 1);
    QCOMPARE(dialogs.notices, QStringList{QStringLiteral("inexistente")});
    QCOMPARE(f.current(), f.cell(0, 1));   // still on the refused cell
    QCOMPARE(f.model.rowCount(), 1);
    QVERIFY(f.farm->isNull());
}

QTEST_MAIN(TestUiGrid)
#include "tst_ui_grid.moc"
