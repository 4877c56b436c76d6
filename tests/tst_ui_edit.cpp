// Data-aware edits: a line edit and a whole-number editor bound to a field of the current
// row. They show the row, start editing when typed into, hand what was typed to the field
// when left, disabled or asked (before a post), and keep typed text while other fields of
// the row change. A grid cell of the same field takes the same numbers.
#include <QtTest>
#include <QLineEdit>
#include <QVBoxLayout>
#include <memory>

#include "ScriptedDialogs.h"
#include "Typing.h"
#include "dataset/Abort.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"
#include "ui/DBEdit.h"
#include "ui/DBNumberEdit.h"
#include "ui/DataSetModel.h"
#include "ui/GridDelegate.h"

namespace {

// Rows live in cds, and the three editors reach them through the one source. Declaration order
// matters: source takes the address of cds, so cds is built first. On destruction the order
// reverses, so window deletes its child editors while source and cds still exist.
struct Fixture {
    Fixture()
    {
        id = cds.addField(QStringLiteral("ID"), ds::FieldType::Integer);
        tag = cds.addField(QStringLiteral("TAG"), ds::FieldType::String, 15);
        farm = cds.addField(QStringLiteral("FAZENDA"), ds::FieldType::Integer);
        name = cds.addField(QStringLiteral("NOME"), ds::FieldType::String, 60);
        // The four fields are defined before the dataset is created. The editors are bound
        // afterwards by field name, so these strings must match those given to addField.
        cds.CreateDataSet();
        auto* layout = new QVBoxLayout(&window);
        nameEdit = new ui::DBEdit(&window);
        nameEdit->setDataSource(&source);
        nameEdit->setDataField(QStringLiteral("NOME"));
        nameEdit->setCharCase(ui::DBEdit::CharCase::Upper);
        tagEdit = new ui::DBNumberEdit(&window);
        tagEdit->setDataSource(&source);
        tagEdit->setDataField(QStringLiteral("TAG"));
        farmEdit = new ui::DBNumberEdit(&window);
        farmEdit->setDataSource(&source);
        farmEdit->setDataField(QStringLiteral("FAZENDA"));
        for (QWidget* w : {static_cast<QWidget*>(nameEdit), static_cast<QWidget*>(tagEdit), static_cast<QWidget*>(farmEdit)})
            layout->addWidget(w);
    }
    // A widget gets the keyboard focus only in an active window, so tests that rely on setFocus
    // check this first. The others send keys straight to an editor and need no window on screen.
    bool show()
    {
        return showActive(&window);
    }
    // Appends and posts one complete row. The new row stays current, so a test starts in Browse
    // state with the editors showing the row added last.
    void add(int key, const QString& t, int f, const QString& n)
    {
        cds.Append();
        id->setAsInteger(key);
        tag->setAsString(t);
        farm->setAsInteger(f);
        name->setAsString(n);
        cds.Post();
    }

    ds::ClientDataSet cds{QStringLiteral("animals")};
    ds::DataSource source{&cds};
    ds::Field* id;
    ds::Field* tag;
    ds::Field* farm;
    ds::Field* name;
    QWidget window;
    ui::DBEdit* nameEdit;
    ui::DBNumberEdit* tagEdit;
    ui::DBNumberEdit* farmEdit;
};

} // namespace

// Each test builds its own Fixture, so no rows, handlers or typed text pass from one to the next.
class TestUiEdit : public QObject {
    Q_OBJECT

private slots:
    void showsTheCurrentRow();
    void typingEditsAndLeavingHandsOver();
    void handsOverWhenDisabledOrAsked();
    void upperCaseAndLength();
    void otherFieldsDoNotTouchTypedText();
    void refusedValueShowsTheField();
    void readOnlyAndNoAutoEdit();
    // Qt Test pairs this slot with numbers() by the _data suffix and runs numbers() once for each
    // row it adds. Rename the two together, or the test loses its data.
    void numbers_data();
    void numbers();
    void gridCellTakesWhatTheEditorTakes_data();
    void gridCellTakesWhatTheEditorTakes();
};

void TestUiEdit::showsTheCurrentRow()
{
    Fixture f;
    f.add(1, QStringLiteral("10"), 3, QStringLiteral("BOA VISTA"));
    f.add(2, QStringLiteral("20"), 4, QStringLiteral("SÃO JOÃO"));
    QCOMPARE(f.nameEdit->text(), QStringLiteral("SÃO JOÃO"));
    QCOMPARE(f.farmEdit->text(), QStringLiteral("4"));
    f.cds.First();
    QCOMPARE(f.nameEdit->text(), QStringLiteral("BOA VISTA"));
    QCOMPARE(f.tagEdit->text(), QStringLiteral("10"));
    // Closing must blank the editors rather than leave the last row's text. A newly created
    // dataset has no row, so they stay blank after it too.
    f.cds.Close();
    QCOMPARE(f.nameEdit->text(), QString());
    f.cds.CreateDataSet();
    QCOMPARE(f.tagEdit->text(), QString());
}

void TestUiEdit::typingEditsAndLeavingHandsOver()
{
    Fixture f;
    f.add(1, QStringLiteral("10"), 3, QStringLiteral("A"));
    QVERIFY(f.show());
    // Counts one signal per key typed, so "0077" gives four. The count is checked again after the
    // handover, when the editor may have rewritten its text from the field.
    QSignalSpy edited(f.tagEdit, &ui::DBEdit::edited);
    f.tagEdit->setFocus();
    f.tagEdit->selectAll();
    QTest::keyClicks(f.tagEdit, QStringLiteral("0077"));
    QCOMPARE(f.cds.State(), ds::DataSetState::Edit);
    QCOMPARE(f.tag->asString(), QStringLiteral("10"));   // not yet handed over
    QCOMPARE(edited.count(), 4);
    QVERIFY(f.tagEdit->isModified());
    // Moving the focus is what hands the text over here; no Post is called, so the row is still
    // being edited afterwards.
    f.farmEdit->setFocus();
    QCOMPARE(f.tag->asString(), QStringLiteral("0077"));   // every digit, as typed
    QCOMPARE(f.tagEdit->text(), QStringLiteral("0077"));
    QCOMPARE(edited.count(), 4);                          // showing the stored value is no edit

    // Escape brings the field's value back.
    QTest::keyClicks(f.farmEdit, QStringLiteral("9"));
    QTest::keyClick(f.farmEdit, Qt::Key_Escape);
    QCOMPARE(f.farmEdit->text(), QStringLiteral("3"));
    // Leaving after Escape must not write the dropped key, so the field still holds 3.
    f.nameEdit->setFocus();
    QCOMPARE(f.farm->asInteger(), 3);

    // Typed into an empty list, the edit starts a new row and keeps what was typed.
    f.cds.EmptyDataSet();
    f.nameEdit->setFocus();
    QTest::keyClicks(f.nameEdit, QStringLiteral("n"));
    QCOMPARE(f.cds.State(), ds::DataSetState::Insert);
    QCOMPARE(f.nameEdit->text(), QStringLiteral("N"));
}

void TestUiEdit::handsOverWhenDisabledOrAsked()
{
    Fixture f;
    f.add(1, QStringLiteral("10"), 3, QStringLiteral("A"));
    // No window shown and no focus events: disabling the container still hands over.
    f.nameEdit->setText(QString());
    QTest::keyClicks(f.nameEdit, QStringLiteral("nova"));
    // Disabling a parent widget disables its children too, which is the only event nameEdit gets
    // here. The text reaches the field without a Post.
    f.window.setEnabled(false);
    QCOMPARE(f.name->asString(), QStringLiteral("NOVA"));
    f.window.setEnabled(true);
    // A post takes what is being typed.
    QTest::keyClicks(f.tagEdit, QStringLiteral("5"));
    // The 5 was added after the stored "10", and the editor has been neither left nor disabled.
    // Post itself has to collect the text before storing the row, giving "105".
    f.cds.Post();
    QCOMPARE(f.cds.State(), ds::DataSetState::Browse);
    QCOMPARE(f.tag->asString(), QStringLiteral("105"));
    // Cancel drops it.
    QTest::keyClicks(f.tagEdit, QStringLiteral("6"));
    // The editor shows the typed 6 until this call. Afterwards it must show the stored "105" and
    // no longer count as modified.
    f.cds.Cancel();
    QCOMPARE(f.tagEdit->text(), QStringLiteral("105"));
    QVERIFY(!f.tagEdit->isModified());
}

void TestUiEdit::upperCaseAndLength()
{
    Fixture f;
    f.add(1, QStringLiteral("1"), 1, QString());
    typeText(f.nameEdit, QStringLiteral("são joão d'ávila ç"));
    QCOMPARE(f.nameEdit->text(), QStringLiteral("SÃO JOÃO D'ÁVILA Ç"));
    f.nameEdit->clear();
    // NOME holds 60 characters, so the 61st key is dropped while typing and the post stores
    // exactly what was shown.
    QTest::keyClicks(f.nameEdit, QString(61, QLatin1Char('x')));
    QCOMPARE(f.nameEdit->text(), QString(60, QLatin1Char('X')));
    f.cds.Post();
    QCOMPARE(f.name->asString(), QString(60, QLatin1Char('X')));
}

void TestUiEdit::otherFieldsDoNotTouchTypedText()
{
    Fixture f;
    f.add(1, QStringLiteral("1"), 3, QStringLiteral("FARM"));
    // The farm key being typed clears the name at once, as the animal window does.
    QObject::connect(f.farmEdit, &ui::DBEdit::edited, [&] {
        // The name is written only while the row is open for editing. That write happens during
        // the typing of the farm key, so the farm editor must keep "12" although the row has just
        // changed under it.
        if (f.cds.State() != ds::DataSetState::Browse)
            f.name->setAsString(QString());
    });
    f.farmEdit->selectAll();
    QTest::keyClicks(f.farmEdit, QStringLiteral("12"));
    QCOMPARE(f.nameEdit->text(), QString());
    QCOMPARE(f.farmEdit->text(), QStringLiteral("12"));
    // A write to its own field by the program replaces what is typed.
    f.farm->setAsInteger(5);
    QCOMPARE(f.farmEdit->text(), QStringLiteral("5"));
    QVERIFY(!f.farmEdit->isModified());
}

void TestUiEdit::refusedValueShowsTheField()
{
    Fixture f;
    ScriptedDialogs dialogs;
    f.add(1, QStringLiteral("1"), 3, QStringLiteral("FARM"));
    // The rule runs when the value is handed over, not at each key: two 9s are typed, yet only one
    // notice is expected.
    f.farm->onValidate = [&](ds::Field& field) {
        if (field.asInteger() != 99)
            return;
        auto rule = field.onValidate;
        field.onValidate = nullptr;
        f.farm->setAsInteger(0);
        field.onValidate = rule;
        dialogs.notice(QStringLiteral("nao"));
        // Ends the handover after the notice has been given. The test expects no error dialog on
        // top of it.
        ds::Abort();
    };
    f.farmEdit->selectAll();
    QTest::keyClicks(f.farmEdit, QStringLiteral("99"));
    f.window.setEnabled(false);
    QCOMPARE(dialogs.notices, QStringList{QStringLiteral("nao")});
    // Neither the typed 99 nor the earlier 3 is expected, but the 0 the rule itself wrote to the
    // field.
    QCOMPARE(f.farmEdit->text(), QStringLiteral("0"));
    QVERIFY(dialogs.errors.isEmpty());
}

void TestUiEdit::readOnlyAndNoAutoEdit()
{
    Fixture f;
    f.add(1, QStringLiteral("1"), 3, QStringLiteral("FARM"));
    f.nameEdit->setReadOnly(true);
    QTest::keyClicks(f.nameEdit, QStringLiteral("x"));
    QCOMPARE(f.cds.State(), ds::DataSetState::Browse);
    QCOMPARE(f.nameEdit->text(), QStringLiteral("FARM"));

    // Read-only above concerned one editor; this switch is on the source the editors share. With
    // it off, a key neither opens the row nor changes the text.
    f.source.setAutoEdit(false);
    QTest::keyClicks(f.tagEdit, QStringLiteral("5"));
    QCOMPARE(f.cds.State(), ds::DataSetState::Browse);
    QCOMPARE(f.tagEdit->text(), QStringLiteral("1"));
}

// Keys typed into an empty editor, and what it then shows and stores.
void TestUiEdit::numbers_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    // 64 bits wide because a 15-digit tag does not fit in 32.
    QTest::addColumn<qint64>("value");

    QTest::newRow("tag digits") << "TAG" << "123" << "123" << "123" << qint64(123);
    QTest::newRow("tag leading zeros") << "TAG" << "007" << "007" << "007" << qint64(7);
    QTest::newRow("tag 15 digits from 0") << "TAG" << "076000000000123" << "076000000000123" << "076000000000123"
                                         << qint64(76000000000123);
    QTest::newRow("tag zeros only") << "TAG" << "000" << "000" << "000" << qint64(0);
    // Shown and stored differ because FAZENDA is an integer field: "007" stays as typed until the
    // post, then reads back as "7". TAG is text and keeps its zeros.
    QTest::newRow("farm leading zeros") << "FAZENDA" << "007" << "007" << "7" << qint64(7);
    QTest::newRow("tag zero") << "TAG" << "0" << "0" << "0" << qint64(0);
    // Refused keys are skipped one by one and the rest go on: 1, 2, 5 and 0 remain, giving 1250.
    QTest::newRow("tag no letters, sign or decimals") << "TAG" << "1a-2,5.0" << "1250" << "1250" << qint64(1250);
    QTest::newRow("tag at most 15 digits") << "TAG" << "1234567890123456" << "123456789012345" << "123456789012345"
                                           << qint64(123456789012345);
    QTest::newRow("farm negative") << "FAZENDA" << "-4" << "-4" << "-4" << qint64(-4);
    // The first ten digits make 2147483647, the largest 32-bit value. The final 9 would pass it,
    // so that key is refused.
    QTest::newRow("farm 32-bit") << "FAZENDA" << "21474836479" << "2147483647" << "2147483647" << qint64(2147483647);
    // An emptied number has value() 0 but is stored as empty text, unlike a typed "0".
    QTest::newRow("farm cleared") << "FAZENDA" << "" << "" << "" << qint64(0);
}

void TestUiEdit::numbers()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QFETCH(qint64, value);

    Fixture f;
    f.add(1, QStringLiteral("9"), 9, QString());
    ui::DBNumberEdit* edit = field == QLatin1String("TAG") ? f.tagEdit : f.farmEdit;
    edit->selectAll();
    // Removes the initial 9 with a key, as a user would, so the row is being edited even when
    // nothing is typed next. Without that, the "farm cleared" row would have no change to post.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, typed);
    // Text and value are compared before the post, since the post may reformat the text.
    QCOMPARE(edit->text(), shown);
    QCOMPARE(edit->value(), value);
    QCOMPARE(edit->alignment() & Qt::AlignRight, Qt::AlignRight);
    f.cds.Post();
    QCOMPARE(f.cds.fieldByName(field)->asString(), stored);
}

// The same text offered whole (as a paste is) to the single-record editor and to the grid
// cell of the same field: both take it, both refuse it, or both wait for more.
void TestUiEdit::gridCellTakesWhatTheEditorTakes_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");

    const int ok = QValidator::Acceptable, more = QValidator::Intermediate, no = QValidator::Invalid;
    QTest::newRow("tag empty") << "TAG" << "" << ok;
    QTest::newRow("tag leading zeros") << "TAG" << "007" << ok;
    QTest::newRow("tag 15 digits") << "TAG" << "123456789012345" << ok;
    QTest::newRow("tag 16 digits") << "TAG" << "1234567890123456" << no;
    QTest::newRow("tag negative") << "TAG" << "-5" << no;
    QTest::newRow("tag minus alone") << "TAG" << "-" << no;
    QTest::newRow("tag letter") << "TAG" << "1a" << no;
    QTest::newRow("farm negative") << "FAZENDA" << "-4" << ok;
    // A lone minus can still become "-4", so the farm number waits for more. A tag takes no sign,
    // so the same text is refused outright above.
    QTest::newRow("farm minus alone") << "FAZENDA" << "-" << more;
    QTest::newRow("farm largest") << "FAZENDA" << "2147483647" << ok;
    QTest::newRow("farm smallest") << "FAZENDA" << "-2147483648" << ok;
    QTest::newRow("farm above 32 bits") << "FAZENDA" << "2147483648" << no;
    QTest::newRow("farm below 32 bits") << "FAZENDA" << "-2147483649" << no;
    // The value is only 1, so it is the count of digits that refuses it. The minus is not counted:
    // "-2147483648" also has 11 characters and is accepted.
    QTest::newRow("farm 11 digits") << "FAZENDA" << "00000000001" << no;
    QTest::newRow("farm decimal") << "FAZENDA" << "1.0" << no;
}

void TestUiEdit::gridCellTakesWhatTheEditorTakes()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, state);

    Fixture f;
    f.add(1, QStringLiteral("9"), 9, QString());
    ui::DataSetModel model;
    model.setDataSource(&f.source);
    model.addColumn(QStringLiteral("TAG"))->setEditor(ui::GridColumn::Editor::Number);
    // The two columns use different kinds of cell editor, yet both must limit the text as
    // DBNumberEdit does. Their order here gives the column numbers used for model.index below.
    model.addColumn(QStringLiteral("FAZENDA"))->setEditor(ui::GridColumn::Editor::Button);
    ui::GridDelegate delegate;
    const bool tag = field == QLatin1String("TAG");
    // The cell editor is also a child of f.window. Being declared later, the unique_ptr deletes it
    // first, and a deleted child leaves its parent's list, so it is not deleted twice.
    std::unique_ptr<QWidget> cell(delegate.createEditor(&f.window, QStyleOptionViewItem(), model.index(0, tag ? 0 : 1)));
    auto* cellEdit = qobject_cast<QLineEdit*>(cell.get());
    QVERIFY(cellEdit && cellEdit->validator());
    const ui::DBNumberEdit* single = tag ? f.tagEdit : f.farmEdit;

    // validate() takes the text and cursor by reference and may change them, so each validator
    // gets a fresh copy, with the cursor at the end as after a paste.
    const auto check = [&](const QValidator* v) {
        QString copy = text;
        int pos = int(copy.size());
        return int(v->validate(copy, pos));
    };
    QCOMPARE(check(single->validator()), state);
    QCOMPARE(check(cellEdit->validator()), state);
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestUiEdit)
#include "tst_ui_edit.moc"
