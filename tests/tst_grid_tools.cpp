// What every grid offers beyond the dataset: a find that filters the rows without regard to
// case or accents, a sort by a click on a header, the count of rows, Ctrl+C, and the export
// to CSV; the order of the rows is a vector in front of the dataset, and the dataset's
// current row stays the one the grid shows.
#include <QtTest>
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include "ScriptedDialogs.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"
#include "ui/DBGrid.h"
#include "ui/DataSetModel.h"
#include "ui/FindBar.h"
#include "ui/GridText.h"
#include "ui/GridTools.h"
#include "ui/RowOrderModel.h"
#include "ui/TextFold.h"

namespace {

// A browse grid of farms-like rows: ID (integer), TAG (text of digits), NOME (text).
struct Fixture {
    // Fields come before CreateDataSet(), and the model gets its source and three columns before
    // the grid takes it. The order of the addColumn calls fixes the column numbers used throughout
    // the tests: 0 is ID, 1 is TAG, 2 is NOME. TAG gets no display label, so its header stays the
    // field name.
    Fixture()
    {
        id = cds.addField(QStringLiteral("ID"), ds::FieldType::Integer);
        id->setDisplayLabel(QStringLiteral("Id"));
        tag = cds.addField(QStringLiteral("TAG"), ds::FieldType::String, 15);
        name = cds.addField(QStringLiteral("NOME"), ds::FieldType::String, 60);
        name->setDisplayLabel(QStringLiteral("Nome"));
        cds.CreateDataSet();
        model.setDataSource(&source);
        model.addColumn(QStringLiteral("ID"));
        model.addColumn(QStringLiteral("TAG"));
        model.addColumn(QStringLiteral("NOME"));
        auto* layout = new QVBoxLayout(&window);
        grid = new ui::DBGrid(&window);
        grid->setDataModel(&model);
        tools = new ui::GridTools(grid);
        tools->setCountWords(QStringLiteral("fazenda"), QStringLiteral("fazendas"));
        layout->addWidget(grid);
        window.resize(500, 300);
    }
    // Appends and posts one row, which is then the dataset's current row. A null QString leaves
    // its field unassigned, so the row holds a null there; an empty but non-null string would be
    // assigned.
    void add(int i, const QString& t, const QString& n)
    {
        cds.Append();
        id->setAsInteger(i);
        if (!t.isNull())
            tag->setAsString(t);
        if (!n.isNull())
            name->setAsString(n);
        cds.Post();
    }
    // The values separate numeric from text order. The tags sort as 9, 10, 12, 77, 100 by number,
    // but "0012", "10", "100", "77", "9" as text, and key 12 would follow 1 as text. The last
    // append leaves éden current, so a test that needs another row must move there first.
    void addFarms()
    {
        add(1, QStringLiteral("0012"), QStringLiteral("SÃO JOÃO"));
        add(2, QStringLiteral("9"), QStringLiteral("CECÍLIA"));
        add(3, QStringLiteral("10"), QStringLiteral("BOA VISTA"));
        add(12, QStringLiteral("100"), QStringLiteral("Água Branca"));
        add(5, QStringLiteral("77"), QStringLiteral("éden"));
    }
    // The names of the rows shown, in the order shown.
    QStringList shownNames() const
    {
        // Reading through grid->model() gives the rows after find and sort; the fixture's own
        // model member sits beneath that order.
        QStringList names;
        const QAbstractItemModel* m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, 2).data().toString();
        return names;
    }
    // Read from the dataset's field, not from the grid, so a test can compare it with
    // grid->currentIndex() and catch the two drifting apart.
    QString currentName() const { return name->asString(); }
    // The cast is unchecked: footer() has to be a QLabel for this to be valid.
    QString countText() const { return static_cast<QLabel*>(tools->footer())->text(); }

    // Members are destroyed in reverse order, so the declaration order matters: window takes its
    // child grid with it while model, source and cds still exist. source also needs cds built
    // before it, since it takes its address.
    ScriptedDialogs dialogs;
    ds::ClientDataSet cds{QStringLiteral("farms")};
    ds::DataSource source{&cds};
    ds::Field* id;
    ds::Field* tag;
    ds::Field* name;
    ui::DataSetModel model;
    QWidget window;
    ui::DBGrid* grid;
    ui::GridTools* tools;
};

// Fields of a CSV text as written (";" and quotes, CRLF), for reading an export back.
QList<QStringList> parseCsv(const QString& text)
{
    // A small state machine: quoted tells whether separators and line ends are plain text. A row
    // is added at a CRLF outside quotes, so text after the last CRLF is not returned, and a lone
    // LF is kept as part of the field.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // The doubled quote has to be tested before the closing one. In "ASPAS ""DUPLAS"""
            // each inner pair yields one quote, and the last single quote ends the field, giving
            // ASPAS "DUPLAS".
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            // The last field has no ";" after it, so it is pushed here before the row is stored;
            // the extra step of i skips the LF.
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot ending in _data supplies the rows
// for the one of the same name. Each test builds its own Fixture, so no dataset, grid or find text
// carries over between them.
class TestGridTools : public QObject {
    Q_OBJECT

private slots:
    void folding_data();
    void folding();
    void findKeepsTheCurrentRowShown();
    void findNeverHidesTheRowBeingEdited();
    void priorAndNextFollowTheRowsShown();
    void deleteWhileFiltered();
    void sortByHeader_data();
    void sortByHeader();
    void modelTester();
    void orderChangesKeepTheRowsPlace_data();
    void orderChangesKeepTheRowsPlace();
    void countWithBrazilianGrouping();
    void copyTabSeparated();
    void csvReadBack();
    void csvRefusedPathLeavesNoFile();
    void findBarKeys();
};

// Each row pairs a typed text with the names that must remain, in the dataset's order. Both sides
// are folded: "bóa" loses its accent as "BOA VISTA" loses its case, and they meet at "boa".
void TestGridTools::folding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    const QStringList all{"SÃO JOÃO", "CECÍLIA", "BOA VISTA", "Água Branca", "éden"};
    QTest::newRow("accents away") << "joao" << QStringList{"SÃO JOÃO"};
    QTest::newRow("accents typed") << "CECÍLIA" << QStringList{"CECÍLIA"};
    QTest::newRow("lower case for upper") << "cecilia" << QStringList{"CECÍLIA"};
    QTest::newRow("upper case for lower") << "EDEN" << QStringList{"éden"};
    QTest::newRow("accent typed on plain text") << "bóa" << QStringList{"BOA VISTA"};
    QTest::newRow("inside a word") << "gua b" << QStringList{"Água Branca"};
    QTest::newRow("digits in any column") << "12" << QStringList{"SÃO JOÃO", "Água Branca"};   // tag 0012, key 12
    // A tag is searched as the text stored: "001" is found in "0012", which a comparison by number
    // would miss.
    QTest::newRow("leading zeros") << "001" << QStringList{"SÃO JOÃO"};
    QTest::newRow("no match") << "xyz" << QStringList{};
    // CECÍLIA has tag 9, so joining the cells of a row before searching would make "9cec" match.
    // Each cell has to be searched by itself.
    QTest::newRow("not across cells") << "9cec" << QStringList{};
    QTest::newRow("empty text") << "" << all;
}

// Runs each text twice, first through the edit box of the find bar and then through setFindText(),
// so both ways in must give the same rows.
void TestGridTools::folding()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    Fixture f;
    f.addFarms();
    f.tools->openFind();
    f.tools->findBar()->edit()->setText(text);
    QCOMPARE(f.shownNames(), names);
    // Narrowing, then widening again, gives the same as typing afresh.
    f.tools->setFindText(text + QStringLiteral("q"));
    // No farm contains a "q", so the previous call hid every row. This one has to bring back rows
    // that were already filtered out, not just search among those still shown.
    f.tools->setFindText(text);
    QCOMPARE(f.shownNames(), names);
    // With rows shown again, the dataset must stand on one of them. The "xyz" and "9cec" cases
    // show none, so there is no name to compare.
    if (!names.isEmpty())
        QVERIFY(names.contains(f.currentName()));
    f.tools->closeFind();
    QCOMPARE(f.shownNames().size(), 5);
}

void TestGridTools::findKeepsTheCurrentRowShown()
{
    Fixture f;
    f.addFarms();
    f.cds.First();
    f.cds.Next();   // CECÍLIA
    f.tools->setFindText(QStringLiteral("cecilia"));
    QCOMPARE(f.currentName(), QStringLiteral("CECÍLIA"));
    // Grid rows count the rows shown: CECÍLIA is second in the dataset but row 0 here, being the
    // sole match.
    QCOMPARE(f.grid->currentIndex().row(), 0);
    // A find that hides the current row moves it onto a row shown.
    f.tools->setFindText(QStringLiteral("vista"));
    QCOMPARE(f.currentName(), QStringLiteral("BOA VISTA"));
    QCOMPARE(f.grid->currentIndex().row(), 0);
    // Clearing it keeps that row current, in the dataset's order.
    f.tools->setFindText(QString());
    QCOMPARE(f.currentName(), QStringLiteral("BOA VISTA"));
    // With the filter gone the same record is at its dataset position, third of five, hence row 2.
    QCOMPARE(f.grid->currentIndex().row(), 2);
}

void TestGridTools::findNeverHidesTheRowBeingEdited()
{
    Fixture f;
    f.addFarms();
    // addFarms() leaves éden current. The find hides it and moves the dataset to BOA VISTA, which
    // is the record that Edit() then opens.
    f.tools->setFindText(QStringLiteral("vista"));
    f.cds.Edit();
    f.name->setAsString(QStringLiteral("OUTRO NOME"));
    QCOMPARE(f.shownNames(), QStringList{"OUTRO NOME"});   // no longer a match, still shown
    f.tools->setFindText(QStringLiteral("joao"));
    // The new text is searched while the edit is still open, so the edited row is kept next to the
    // real match although "OUTRO NOME" does not contain "joao".
    QCOMPARE(f.shownNames(), (QStringList{"SÃO JOÃO", "OUTRO NOME"}));
    f.cds.Post();
    // A row appended while a find is on is shown at the end, and stays after its post.
    f.add(40, QStringLiteral("1"), QStringLiteral("NOVA"));
    QCOMPARE(f.shownNames(), (QStringList{"SÃO JOÃO", "OUTRO NOME", "NOVA"}));
    QCOMPARE(f.grid->currentIndex().row(), 2);
    QCOMPARE(f.countText(), QStringLiteral("3 de 6 fazendas"));
    // The two rows that do not match survive this call because the text has not changed. The
    // shorter "joa" does cause a new search, and with the edits posted nothing protects them any
    // longer.
    f.tools->setFindText(QStringLiteral("joao"));   // the same text: nothing is made afresh
    f.tools->setFindText(QStringLiteral("joa"));
    QCOMPARE(f.shownNames(), QStringList{"SÃO JOÃO"});
}

void TestGridTools::priorAndNextFollowTheRowsShown()
{
    Fixture f;
    f.addFarms();
    f.tools->setFindText(QStringLiteral("a"));   // SÃO JOÃO, CECÍLIA, BOA VISTA, Água Branca
    // These names happen to descend in the dataset's order too, so the list looks unchanged
    // although a sort is now on.
    f.grid->horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
    QCOMPARE(f.shownNames(), (QStringList{"SÃO JOÃO", "CECÍLIA", "BOA VISTA", "Água Branca"}));
    f.cds.First();   // the dataset's first row is the first shown too
    QStringList visited{f.currentName()};
    // Four steps over four rows: the last has nowhere to go and must stay on Água Branca. The
    // dataset's own next row would be éden, which is hidden.
    for (int i = 0; i < 4; ++i) {
        f.grid->Next();
        visited << f.currentName();
    }
    QCOMPARE(visited, (QStringList{"SÃO JOÃO", "CECÍLIA", "BOA VISTA", "Água Branca", "Água Branca"}));
    f.grid->Prior();
    QCOMPARE(f.currentName(), QStringLiteral("BOA VISTA"));
    QCOMPARE(f.grid->currentIndex().row(), 2);
    // Without find or sort they are the dataset's own moves.
    f.tools->setFindText(QString());
    // Passing -1 removes the sort. ordered() turns false here because the find was cleared just
    // before as well; either one alone would keep an order in front of the dataset.
    f.grid->rowOrder()->sort(-1);
    QVERIFY(!f.grid->rowOrder()->ordered());
    f.grid->Next();
    QCOMPARE(f.currentName(), QStringLiteral("Água Branca"));
}

void TestGridTools::deleteWhileFiltered()
{
    Fixture f;
    f.addFarms();
    // éden, current after addFarms(), has no "o" and is hidden, so the dataset lands on the first
    // row shown.
    f.tools->setFindText(QStringLiteral("o"));   // SÃO JOÃO, BOA VISTA
    QCOMPARE(f.currentName(), QStringLiteral("SÃO JOÃO"));
    f.cds.Delete();
    // The next row of the dataset (CECÍLIA) is hidden: the row shown in its place is current.
    QCOMPARE(f.shownNames(), QStringList{"BOA VISTA"});
    QCOMPARE(f.currentName(), QStringLiteral("BOA VISTA"));
    QCOMPARE(f.grid->currentIndex().row(), 0);
    QCOMPARE(f.countText(), QStringLiteral("1 de 4 fazendas"));
    // Sorted, and with rows shown above and below: the row below takes the deleted one's place.
    f.tools->setFindText(QStringLiteral("a"));   // CECÍLIA, BOA VISTA, Água Branca
    f.add(20, QStringLiteral("3"), QStringLiteral("VALE"));
    // By ID the rows shown are CECÍLIA 2, BOA VISTA 3, Água Branca 12 and VALE 20.
    f.grid->rowOrder()->sort(0);
    // Record numbers count from 0: with SÃO JOÃO deleted the dataset holds CECÍLIA 0, BOA VISTA 1,
    // Água Branca 2, éden 3, VALE 4. After the deletion the dataset's next record is hidden, so
    // VALE has to become current.
    f.cds.setRecNo(2);   // Água Branca, followed in the dataset by the hidden éden
    QCOMPARE(f.grid->currentIndex().row(), 2);
    f.cds.Delete();
    QCOMPARE(f.shownNames(), (QStringList{"CECÍLIA", "BOA VISTA", "VALE"}));
    QCOMPARE(f.currentName(), QStringLiteral("VALE"));
    QCOMPARE(f.grid->currentIndex().row(), 2);
}

// Expected ascending order for each column. IDs go 1, 2, 3, 5, 12; tags go 9, 10, 0012, 77, 100 by
// value; names place Água before BOA and éden between CECÍLIA and SÃO, where plain character codes
// would put both accented initials after S.
void TestGridTools::sortByHeader_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("ascending");
    QTest::newRow("integers as numbers") << 0 << QStringList{"SÃO JOÃO", "CECÍLIA", "BOA VISTA", "éden", "Água Branca"};
    QTest::newRow("digits as numbers") << 1 << QStringList{"CECÍLIA", "BOA VISTA", "SÃO JOÃO", "éden", "Água Branca"};
    QTest::newRow("Portuguese collation") << 2 << QStringList{"Água Branca", "BOA VISTA", "CECÍLIA", "éden", "SÃO JOÃO"};
}

void TestGridTools::sortByHeader()
{
    QFETCH(int, column);
    QFETCH(QStringList, ascending);
    Fixture f;
    f.addFarms();
    // The header needs a real layout before a simulated click can land on a section, so the window
    // is shown and waited for.
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.cds.First();
    f.cds.Next();   // CECÍLIA stays current through every sort
    QHeaderView* h = f.grid->horizontalHeader();
    // The click is 10 pixels into the section, clear of the edge where a press would start
    // resizing a column. The position is asked for at each click, relative to the header's
    // viewport.
    const auto click = [&] {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 10, h->height() / 2));
    };
    QCOMPARE(h->sortIndicatorSection(), -1);
    click();
    QCOMPARE(f.shownNames(), ascending);
    QCOMPARE(h->sortIndicatorSection(), column);
    QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(f.currentName(), QStringLiteral("CECÍLIA"));
    QCOMPARE(f.grid->currentIndex().row(), int(ascending.indexOf(QStringLiteral("CECÍLIA"))));
    click();   // the second click reverses
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(f.shownNames(), descending);
    QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(f.grid->currentIndex().row(), int(descending.indexOf(QStringLiteral("CECÍLIA"))));
    // A third click returns to ascending instead of switching the sort off, which is why the
    // dataset's order is restored below with sort(-1).
    click();   // and back
    QCOMPARE(f.shownNames(), ascending);
    // Sorting and finding together: the matches in the order chosen.
    f.tools->setFindText(QStringLiteral("a"));
    QStringList matches = ascending;
    // éden is the one farm without an "a" in its name, so removing it from the sorted list gives
    // the expected matches.
    matches.removeAll(QStringLiteral("éden"));
    QCOMPARE(f.shownNames(), matches);
    // The dataset's own order again.
    f.tools->setFindText(QString());
    f.grid->rowOrder()->sort(-1);
    QCOMPARE(f.shownNames(), (QStringList{"SÃO JOÃO", "CECÍLIA", "BOA VISTA", "Água Branca", "éden"}));
    QCOMPARE(f.grid->currentIndex().row(), 1);
}

// The tester listens to the model's signals and fails the test when the rows announced and the
// rows reported disagree. The steps therefore matter more than the final count: inserts, edits,
// deletes and order changes are run with find and sort both on, and then with one or neither.
void TestGridTools::modelTester()
{
    Fixture f;
    f.addFarms();
    QAbstractItemModelTester tester(f.grid->rowOrder(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.grid->rowOrder()->sort(2, Qt::AscendingOrder);
    f.tools->setFindText(QStringLiteral("o"));
    f.add(7, QStringLiteral("3"), QStringLiteral("NOVO"));
    f.cds.Edit();
    f.name->setAsString(QStringLiteral("NOVO NOME"));
    f.cds.Post();
    f.cds.First();
    f.cds.Delete();
    f.tools->setFindText(QString());
    f.cds.Delete();
    f.grid->rowOrder()->sort(-1);
    // This row's TAG is null and the next line sorts by TAG, so the comparison has to cope with a
    // missing value.
    f.add(8, QString(), QString());   // nulls
    f.grid->rowOrder()->sort(1, Qt::DescendingOrder);
    // The dataset is emptied while a sort is on, so the row order has to shrink to nothing along
    // with it.
    f.cds.EmptyDataSet();
    QCOMPARE(f.grid->model()->rowCount(), 0);
}

// The selected rows are CECÍLIA and Água Branca, listed from top to bottom as shown. "ci" occurs
// in "cecilia" but not in "agua branca", so that case loses one of them; with ID descending, 12
// comes before 2.
void TestGridTools::orderChangesKeepTheRowsPlace_data()
{
    QTest::addColumn<int>("column");   // -1: the dataset's order
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QStringList>("selected");   // the selected rows still shown, as shown
    QTest::newRow("sort") << 2 << false << "" << QStringList{"Água Branca", "CECÍLIA"};
    QTest::newRow("sort descending") << 2 << true << "" << QStringList{"CECÍLIA", "Água Branca"};
    QTest::newRow("find narrowing") << -1 << false << "a" << QStringList{"CECÍLIA", "Água Branca"};
    QTest::newRow("find hiding a selected row") << -1 << false << "ci" << QStringList{"CECÍLIA"};
    QTest::newRow("find and sort") << 0 << true << "a" << QStringList{"Água Branca", "CECÍLIA"};
}

// Checks that reordering carries the view's state along: current row, selection, persistent
// indexes and column widths. A persistent index must follow its record, so it is compared by both
// position and content.
void TestGridTools::orderChangesKeepTheRowsPlace()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QString, find);
    QFETCH(QStringList, selected);
    Fixture f;
    f.addFarms();
    QAbstractItemModel* m = f.grid->model();
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.cds.First();
    f.cds.Next();   // CECÍLIA, selected with Água Branca
    // Select without Clear adds row 3 to the selection that the current row already has.
    f.grid->selectionModel()->select(m->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QPersistentModelIndex held(m->index(1, 2));
    const QPersistentModelIndex other(m->index(3, 2));
    // A model reset would drop the selection and invalidate the persistent indexes, so the count
    // of resets must still be 0 at the end.
    QSignalSpy resets(m, &QAbstractItemModel::modelReset);
    f.grid->setColumnWidth(1, 123);   // the operator's widths stay
    const auto selectedNames = [&] {
        QStringList names;
        for (int r : f.tools->selectedViewRows())
            names << f.shownNames().at(r);
        return names;
    };

    f.tools->setFindText(find);
    f.grid->rowOrder()->sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    const int at = int(f.shownNames().indexOf(QStringLiteral("CECÍLIA")));
    QCOMPARE(f.currentName(), QStringLiteral("CECÍLIA"));
    QCOMPARE(f.grid->currentIndex().row(), at);
    QCOMPARE(held.row(), at);
    QCOMPARE(held.data().toString(), QStringLiteral("CECÍLIA"));
    // Hiding a row removes it from the model, so its persistent index becomes invalid instead of
    // pointing at a neighbour.
    QCOMPARE(other.isValid(), selected.contains(QStringLiteral("Água Branca")));
    if (other.isValid())
        QCOMPARE(other.data().toString(), QStringLiteral("Água Branca"));
    QCOMPARE(selectedNames(), selected);
    QCOMPARE(f.grid->columnWidth(1), 123);

    // Every row again, in the dataset's order: the rows kept are where they were.
    f.tools->setFindText(QString());
    f.grid->rowOrder()->sort(-1);
    QCOMPARE(f.grid->currentIndex().row(), 1);
    QCOMPARE(held.row(), 1);
    // An index that was invalidated does not come back to life when its row is shown again.
    QCOMPARE(other.isValid(), selected.contains(QStringLiteral("Água Branca")));
    // A row the find hid comes back unselected.
    const QStringList kept = other.isValid() ? QStringList{"CECÍLIA", "Água Branca"} : QStringList{"CECÍLIA"};
    QCOMPARE(selectedNames(), kept);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(f.grid->columnWidth(1), 123);
}

void TestGridTools::countWithBrazilianGrouping()
{
    Fixture f;
    {
        // The inner block ends before the first count is read, so the guard is gone by then and
        // the footer must have caught up with all 2000 appends.
        ds::ControlsDisabled quiet(&f.cds);
        for (int i = 1; i <= 2000; ++i)
            f.add(i, QString::number(i), QStringLiteral("FAZENDA %1").arg(i));
    }
    QCOMPARE(f.countText(), QStringLiteral("2.000 fazendas"));
    f.tools->setFindText(QStringLiteral("fazenda 1"));
    // The matches are the numbers from 1 to 2000 that begin with 1: 1, 10 to 19, 100 to 199 and
    // 1000 to 1999, which is 1 + 10 + 100 + 1000 = 1111.
    QCOMPARE(f.countText(), QStringLiteral("1.111 de 2.000 fazendas"));
    f.tools->setFindText(QString());
    f.cds.EmptyDataSet();
    f.add(1, QString(), QStringLiteral("UMA"));
    QCOMPARE(f.countText(), QStringLiteral("1 fazenda"));

    // A data-entry grid counts the rows typed; a new row left untouched is not one.
    f.grid->setDataEntry(true);
    f.cds.Append();
    QCOMPARE(f.countText(), QStringLiteral("1 fazenda"));
    // The first value typed makes the new row count at once, before any Post().
    f.tag->setAsString(QStringLiteral("5"));
    QCOMPARE(f.countText(), QStringLiteral("2 fazendas"));
}

void TestGridTools::copyTabSeparated()
{
    Fixture f;
    f.addFarms();
    // A tab inside a value would shift the cells after it when pasted, so the copy is expected to
    // turn it into a space.
    f.add(6, QStringLiteral("1"), QStringLiteral("COM\tTAB"));
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.grid->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);   // 12, 6, 5, 3, 2, 1
    // Row 1 is selected before row 0 on purpose: the copied text must follow the order shown, not
    // the order of selection.
    f.grid->selectionModel()->select(f.grid->model()->index(1, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    f.grid->selectionModel()->select(f.grid->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.grid->setFocus();
    QTest::keyClick(f.grid, Qt::Key_C, Qt::ControlModifier);
    // The first line holds the headers, using the display label where a field has one, and each
    // line ends with a newline, the last included.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Id\tTAG\tNome\n12\t100\tÁgua Branca\n6\t1\tCOM TAB\n"));
}

void TestGridTools::csvReadBack()
{
    Fixture f;
    // Each record brings one difficulty: the separator, quotes, a line break, a null tag and a
    // null name. Tags 007 and 0100 would lose their zeros if written as numbers.
    f.add(1, QStringLiteral("007"), QStringLiteral("PONTO; E VÍRGULA"));
    f.add(2, QStringLiteral("0100"), QStringLiteral("ASPAS \"DUPLAS\""));
    f.add(3, QStringLiteral("12"), QStringLiteral("DUAS\nLINHAS"));
    f.add(4, QString(), QStringLiteral("SÃO JOÃO"));
    f.add(5, QStringLiteral("9"), QString());
    f.grid->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    f.tools->setFindText(QStringLiteral("a"));   // every row but the 5th (no name, tag 9)
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Fazendas.csv"));
    QCOMPARE(f.tools->exportCsvTo(path), ui::ExportResult::Written);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file begins with the three-byte UTF-8 mark, which mid(3) cuts off below so that it does
    // not become part of the first header.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "Id;TAG;Nome\r\n"));
    QVERIFY(bytes.endsWith("\r\n"));
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(bytes.mid(3)));
    // The export follows the grid: matches only, by descending ID. A null is written as an empty
    // field, so it reads back as "".
    const QList<QStringList> expected{
        {"Id", "TAG", "Nome"},
        {"4", "", "SÃO JOÃO"},
        {"3", "12", "DUAS\nLINHAS"},
        {"2", "0100", "ASPAS \"DUPLAS\""},
        {"1", "007", "PONTO; E VÍRGULA"},
    };
    QCOMPARE(rows, expected);
    // The parser has already undone the quoting, so the raw bytes are checked too for the
    // enclosing and doubled quotes.
    QVERIFY(bytes.contains("\"ASPAS \"\"DUPLAS\"\"\""));
    QVERIFY(f.dialogs.notices.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Fazendas.csv"});   // nothing left beside it
}

void TestGridTools::csvRefusedPathLeavesNoFile()
{
    Fixture f;
    f.addFarms();
    QTemporaryDir dir;
    // The subfolder is not there, and the export must fail with one notice instead of creating it.
    const QString missing = dir.filePath(QStringLiteral("não existe/Fazendas.csv"));
    QCOMPARE(f.tools->exportCsvTo(missing), ui::ExportResult::Failed);
    QCOMPARE(f.dialogs.notices.size(), 1);
    QVERIFY(f.dialogs.notices.first().startsWith(QStringLiteral("Não foi possível gravar o arquivo")));
    QVERIFY(!QFile::exists(missing));
    // A folder under the chosen name: nothing is written over it, nothing is left beside it.
    const QString taken = dir.filePath(QStringLiteral("Fazendas.csv"));
    QVERIFY(QDir().mkdir(taken));
    QCOMPARE(f.tools->exportCsvTo(taken), ui::ExportResult::Failed);
    // The filter lists files and not folders, so the folder just made does not appear, while a
    // leftover partial file would.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{});
    // Until setExportName() is called, the proposed file name is the general one.
    QVERIFY(f.tools->proposedExportPath().endsWith(QStringLiteral("/Exportação.csv")));
    f.tools->setExportName(QStringLiteral("Fazendas"));
    QCOMPARE(QFileInfo(f.tools->proposedExportPath()).fileName(), QStringLiteral("Fazendas.csv"));
}

void TestGridTools::findBarKeys()
{
    Fixture f;
    f.addFarms();
    f.window.show();
    // Focus and key handling depend on the window being active; focusWidget() would not give the
    // expected widget without it.
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.grid->setFocus();
    QTest::keyClick(f.grid, Qt::Key_F, Qt::ControlModifier);
    ui::FindBar* bar = f.tools->findBar();
    QVERIFY(bar && bar->isVisible());
    // The layout places the new bar when events are processed, so the position is retried instead
    // of checked at once.
    QTRY_VERIFY(bar->geometry().bottom() < f.grid->y());   // above the grid
    QCOMPARE(QApplication::focusWidget(), bar->edit());
    QTest::keyClicks(bar->edit(), QStringLiteral("joao"));
    QCOMPARE(f.shownNames(), QStringList{"SÃO JOÃO"});
    QCOMPARE(f.countText(), QStringLiteral("1 de 5 fazendas"));
    // Escape has three effects checked here: the bar is hidden, the find is dropped so all five
    // rows return, and the focus goes back to the grid.
    QTest::keyClick(bar->edit(), Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QCOMPARE(f.shownNames().size(), 5);
    QCOMPARE(QApplication::focusWidget(), f.grid);
    QCOMPARE(f.countText(), QStringLiteral("5 fazendas"));
    // The close button does the same.
    f.tools->openFind();
    QTest::keyClicks(bar->edit(), QStringLiteral("xyz"));
    QCOMPARE(f.shownNames().size(), 0);
    bar->closeButton()->click();
    QCOMPARE(f.shownNames().size(), 5);
    QCOMPARE(bar->text(), QString());
    // Tab and Down go from the box to the rows, the find staying on.
    f.tools->openFind();
    QTest::keyClicks(bar->edit(), QStringLiteral("vista"));
    QTest::keyClick(bar->edit(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.grid);
    // Opening the bar while a find is on returns the focus to the box and keeps the text, as the
    // single row at the end confirms.
    f.tools->openFind();
    QTest::keyClick(bar->edit(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), f.grid);
    QCOMPARE(f.shownNames(), QStringList{"BOA VISTA"});
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestGridTools)
#include "tst_grid_tools.moc"
