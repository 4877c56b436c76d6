// The keyboard and the screen reader: the tool bar's keys in each state of a registry window,
// where the focus goes, what the accessibility tree tells, read-only and disabled looks, the
// menu keys, the preview's keys, and whole tasks done without the mouse.
#include <QtTest>
#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <cmath>
#include <functional>

#include "AnimalNotices.h"
#include "DmFixture.h"
#include "Typing.h"
#include "WhenModal.h"
#include "app/ViewPrincipal.h"
#include "report/PageView.h"
#include "report/PreviewDialog.h"
#include "reports/ViewRelatorios.h"
#include "ui/DBEdit.h"
#include "ui/DBNumberEdit.h"
#include "ui/MnemonicStyle.h"
#include "views/FarmPicker.h"
#include "views/ViewAnimal.h"
#include "views/ViewFazenda.h"

namespace {

// The target is looked up at each call, so a key that moves the focus changes who gets the next
// one. With no focus widget the active window gets the keys, which still lets its shortcuts run.
void key(const QKeySequence& k)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keySequence(target, k);
}

// Needs a widget with the focus and text within Latin-1. The focus is asked for again at each
// character, because the first one typed into a grid can open a cell editor, and the rest must go
// to that editor.
void type(const QString& text)
{
    for (QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// Presses Tab until `target` has the focus, then Space: a button reached without the mouse.
void tabToAndPress(QWidget* target)
{
    // The limit of 30 Tabs ends the search when the target is disabled or outside the tab chain,
    // so the comparison below fails instead of the loop running forever.
    for (int i = 0; i < 30 && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // On failure this leaves only the helper, before Space could press some other widget; the
    // calling test goes on with the failure recorded.
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key_Space);
}

// A screenshot, kept only when QUORVEL_TEST_SHOTS names a folder.
void shot(QWidget* w, const QString& name)
{
    // The folder must already exist. The result of the save is not looked at, so a picture that
    // can't be written never fails a test, and a later picture of the same name replaces the
    // earlier one.
    const QString dir = qEnvironmentVariable("QUORVEL_TEST_SHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Relative luminance and contrast ratio as WCAG defines them.
double luminance(QColor c)
{
    // Turns a gamma-coded channel from 0 to 1 into linear light; the weights below add up to 1, so
    // black gives 0 and white gives 1.
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
// The order of the two colours does not matter. Black on white gives (1 + 0.05) / (0 + 0.05) = 21,
// and two equal colours give 1.
double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text in a widget as drawn: the darkest pixel against the most common one.
double drawnContrast(QWidget* w)
{
    // Works on the real pixels, so it measures what the style draws rather than what the palette
    // promises. It holds for dark text on a lighter background; light text on dark would need the
    // brightest pixel instead.
    const QImage img = w->grab().toImage();
    QHash<QRgb, int> counts;
    // Starting from white lets the first darker pixel take over. A widget drawn all in white ends
    // with a contrast of 1.
    QColor darkest = Qt::white;
    // Inside the frame only: the text and its background.
    for (int y = 3; y < img.height() - 3; ++y)
        for (int x = 3; x < img.width() - 3; ++x) {
            const QColor c = img.pixelColor(x, y);
            ++counts[c.rgb()];
            if (luminance(c) < luminance(darkest))
                darkest = c;
        }
    QRgb background = 0;
    int most = 0;
    // The background covers more pixels than the thin strokes of the text, and smoothed edges
    // spread over many shades, so the highest count picks the background.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    return contrast(darkest, QColor(background));
}

// Every control of the window that takes the focus and has no name, and every nameless button.
QStringList nameless(QWidget* window)
{
    // Walks the accessibility tree depth first from the window and collects a label for each
    // offender, so one failure lists them all. An empty list means that everything visited has a
    // name.
    QStringList found;
    // A std::function rather than a plain lambda, because the walk calls itself by name for the
    // children.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
        if (!iface || !iface->isValid())
            return;
        const QAccessible::State st = iface->state();
        const bool unnamed = iface->text(QAccessible::Name).trimmed().isEmpty();
        // Object name and role in hexadecimal: the role still tells what kind of control it is
        // when the object name is empty too.
        const QString what = (iface->object() ? iface->object()->objectName() + QLatin1Char(' ') : QString())
                             + QString::number(iface->role(), 16);
        // Only nodes backed by an object are reported. An invisible node is not reported itself,
        // but its children are still walked.
        if (unnamed && !st.invisible && iface->object()
            && (st.focusable || iface->role() == QAccessible::Button || iface->role() == QAccessible::PushButton))
            found << what;
        // A table's cells are its rows' data; the table itself is checked by name.
        if (iface->role() == QAccessible::Table)
            return;
        for (int i = 0; i < iface->childCount(); ++i)
            walk(iface->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(window));
    return found;
}

// Reads the state from the window itself, in the words of the data tables. A batch also counts as
// "edit", since Cancelar is enabled there too.
QString modeOf(TBase& w)
{
    // Visibility comes first: the buttons of a closed window keep their last state and would
    // otherwise pass for an open mode.
    if (!w.isVisible())
        return w.result() == TBase::mrOk ? QStringLiteral("closed mrOk") : QStringLiteral("closed");
    // Tested before Selecionar, so an enabled Cancelar decides for "edit" whatever the other
    // button says.
    if (w.btnCancelar->isEnabled())
        return QStringLiteral("edit");
    return w.btnSelecionar->isEnabled() ? QStringLiteral("picker") : QStringLiteral("browse");
}

} // namespace

// A macro and not a function, so that QVERIFY2 leaves the test itself and reports the line of the
// call. The do/while makes it a single statement that takes a semicolon.
#define VERIFY_ALL_NAMED(window) \
    do { \
        const QStringList found = nameless(window); \
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1String(", ")))); \
    } while (false)

// Qt Test runs init and cleanup around each data row, so every row starts from the same two farms
// and one animal, and what one row saves or deletes does not reach the next.
class TestKeyboard : public QObject {
    Q_OBJECT

    std::unique_ptr<DmFixture> f;

private slots:
    void init()
    {
        f = std::make_unique<DmFixture>();
        QVERIFY(f->isValid());
        // Two farms give Ctrl+Down a row to move to. The animal has tag 5 and belongs to farm 2,
        // so farm 1 is used by no animal. The generator is set past the id written by hand.
        f->isql(QStringLiteral("insert into fazenda values (1, 'PRIMEIRA'); insert into fazenda values (2, 'SEGUNDA');"
                               "insert into animal values (1, '5', 2); set generator gen_animal to 10;"));
    }
    // The tests keep their windows in local variables, so these are destroyed before the fixture
    // goes here.
    void cleanup() { f.reset(); }

    void toolBarKeys_data();
    void toolBarKeys();
    void escapeInTheBatchGridUndoesTheRowFirst();
    void toolTipsShowTheKeys();
    void focusWhereWorkGoesOn();
    void accessibilityTree();
    void gridsTellTheirRowCount();
    void readOnlyAndDisabledLooks();
    void menuKeys();
    void previewKeys();
    void withoutTheMouse();
    void keysReachTheirTaker_data();
    void keysReachTheirTaker();
    void keysInAPickerStayInThePicker_data();
    void keysInAPickerStayInThePicker();
};

// Window, state, key → the button pressed (none: empty) and the window's state after.
void TestKeyboard::toolBarKeys_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("after");

    // Names each row after its window, state and key, so a failure can be read and a single row
    // run by name. The literals are stored as QString, which must match the column types that
    // QFETCH asks for.
    const auto row = [](const char* window, const char* state, const QKeySequence& k, const char* pressed,
                        const char* after) {
        QTest::addRow("%s %s %s", window, state, qPrintable(k.toString())) << window << state << k << pressed << after;
    };
    // Enter on the keypad is another key code than Return and carries the keypad modifier, so it
    // makes a sequence of its own and needs its own row.
    const QKeySequence ins(Qt::Key_Insert), f2(Qt::Key_F2), del(Qt::CTRL | Qt::Key_Delete),
        save(Qt::CTRL | Qt::Key_S), esc(Qt::Key_Escape), up(Qt::CTRL | Qt::Key_Up), down(Qt::CTRL | Qt::Key_Down),
        select(Qt::CTRL | Qt::Key_Return), selectPad(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter));

    row("fazenda", "browse", ins, "btnIncluir", "edit");
    row("fazenda", "browse", f2, "btnAlterar", "edit");
    // The button is pressed, but the question is answered No, so the window stays in browse.
    row("fazenda", "browse", del, "btnExcluir", "browse");
    row("fazenda", "browse", down, "btnProximo", "browse");
    row("fazenda", "browse", up, "btnAnterior", "browse");
    // Keys whose buttons are disabled in the state must press nothing and change nothing; the rows
    // with an empty button name check this.
    row("fazenda", "browse", save, "", "browse");
    row("fazenda", "browse", esc, "", "browse");
    row("fazenda", "browse", select, "", "browse");
    row("fazenda", "edit", save, "btnSalvar", "browse");
    row("fazenda", "edit", esc, "btnCancelar", "browse");
    row("fazenda", "edit", ins, "", "edit");
    row("fazenda", "edit", f2, "", "edit");
    row("fazenda", "edit", del, "", "edit");
    row("fazenda", "edit", down, "", "edit");
    row("fazenda", "edit", select, "", "edit");
    // Closing with mrOk is what tells a choice from a picker that was merely closed, which modeOf
    // reports as plain "closed".
    row("fazenda", "picker", select, "btnSelecionar", "closed mrOk");
    row("fazenda", "picker", selectPad, "btnSelecionar", "closed mrOk");
    row("fazenda", "picker", ins, "", "picker");
    row("fazenda", "picker", f2, "", "picker");
    row("fazenda", "picker", del, "", "picker");
    // Escape does not close a picker: it stays open and no button is pressed.
    row("fazenda", "picker", esc, "", "picker");
    row("fazenda", "picker", down, "", "picker");
    row("animal", "browse", ins, "btnIncluir", "edit");
    row("animal", "browse", f2, "btnAlterar", "edit");
    row("animal", "browse", del, "btnExcluir", "browse");
    row("animal", "edit", esc, "btnCancelar", "browse");
    row("animal", "edit", save, "btnSalvar", "browse");   // the unchanged animal is saved
    // Ctrl+Delete must not reach Excluir while a batch is open. The test also checks that the
    // batch keeps its row.
    row("animal", "batch", del, "", "edit");
    row("animal", "batch", ins, "", "edit");
    row("animal", "batch", f2, "", "edit");
    row("animal", "batch", down, "", "edit");
    row("animal", "batch", select, "", "edit");
    row("animal", "batch", save, "btnSalvar", "edit");   // one untouched row: nothing to save
    row("animal", "batch", esc, "btnCancelar", "browse");
}

void TestKeyboard::toolBarKeys()
{
    QFETCH(QString, window);
    QFETCH(QString, state);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, pressed);
    QFETCH(QString, after);

    std::unique_ptr<TBase> w;
    if (window == QLatin1String("fazenda"))
        w = std::make_unique<TFrmFazenda>();
    else
        w = std::make_unique<TFrmAnimal>();
    // Sets up the buttons as in a picker without opening one modally, so the test keeps control
    // after showing the window.
    if (state == QLatin1String("picker")) {
        w->DisableAllMenu();
        w->btnSelecionar->setEnabled(true);
    }
    QVERIFY(showActive(w.get()));
    // The state is reached by clicking, not by keys, so a broken shortcut fails only in the step
    // under test.
    if (state == QLatin1String("edit"))
        w->btnAlterar->click();
    else if (state == QLatin1String("batch"))
        w->btnIncluir->click();
    // Queued for each row alike; where no question comes up the answer stays unused.
    f->dialogs.answers.enqueue(false);   // Excluir is asked and answered No

    QStringList clicked;
    // Connected after the clicks of the set-up, so the list holds only what the key pressed. The
    // button is captured by value because the loop variable changes.
    for (QToolButton* b : w->ToolBar1->findChildren<QToolButton*>())
        connect(b, &QToolButton::clicked, this, [&clicked, b] { clicked << b->objectName(); });
    const int bufferRows = DmDados->cdsAnimalTemp->RecordCount();
    key(keys);

    // Comparing whole lists also catches one key pressing two buttons, or the same button twice.
    QCOMPARE(clicked, pressed.isEmpty() ? QStringList() : QStringList{pressed});
    QCOMPARE(modeOf(*w), after);
    if (state == QLatin1String("batch") && keys == QKeySequence(Qt::CTRL | Qt::Key_Delete))
        QCOMPARE(DmDados->cdsAnimalTemp->RecordCount(), bufferRows);
    // Two farms and one animal make 3. The count is read from the database, so it also shows that
    // saving an unchanged animal or an untouched batch adds no row.
    QCOMPARE(f->scalar(QStringLiteral("select (select count(*) from fazenda) + (select count(*) from animal) from rdb$database;")),
             QStringLiteral("3"));   // Excluir was answered No
}

// Escape first drops what was typed in the batch row; once the row is clean it cancels the batch.
void TestKeyboard::escapeInTheBatchGridUndoesTheRowFirst()
{
    TFrmAnimal w;
    QVERIFY(showActive(&w));
    QStringList clicked;
    connect(w.btnCancelar, &QToolButton::clicked, this, [&] { clicked << QStringLiteral("btnCancelar"); });
    key(QKeySequence(Qt::Key_Insert));
    QCOMPARE(QApplication::focusWidget(), w.cxGrid2);
    type(QStringLiteral("77"));
    // The digits may still sit in the open cell editor or may already have reached the batch row;
    // either proves that something was typed and can be undone.
    QVERIFY(w.cxGrid2->indexWidget(w.cxGrid2->currentIndex()) || DmDados->cdsAnimalTemp->Modified());
    key(QKeySequence(Qt::Key_Escape));   // closes the cell editor
    // Closing the editor may already leave the row clean. A further Escape would then cancel the
    // batch too early, so it is sent only while the row is modified.
    if (DmDados->cdsAnimalTemp->Modified())
        key(QKeySequence(Qt::Key_Escape));   // drops the row's typed values
    QVERIFY(clicked.isEmpty());
    QCOMPARE(modeOf(w), QStringLiteral("edit"));
    // The row is clean now, so the same key reaches Cancelar.
    key(QKeySequence(Qt::Key_Escape));
    QCOMPARE(clicked, QStringList{QStringLiteral("btnCancelar")});
    QCOMPARE(modeOf(w), QStringLiteral("browse"));
}

void TestKeyboard::toolTipsShowTheKeys()
{
    TFrmFazenda w;
    const QList<QPair<QToolButton*, QKeySequence>> expected{
        {w.btnIncluir, QKeySequence(Qt::Key_Insert)},        {w.btnAlterar, QKeySequence(Qt::Key_F2)},
        {w.btnExcluir, QKeySequence(Qt::CTRL | Qt::Key_Delete)}, {w.btnCancelar, QKeySequence(Qt::Key_Escape)},
        {w.btnSalvar, QKeySequence(Qt::CTRL | Qt::Key_S)},   {w.btnAnterior, QKeySequence(Qt::CTRL | Qt::Key_Up)},
        {w.btnProximo, QKeySequence(Qt::CTRL | Qt::Key_Down)}, {w.btnSelecionar, QKeySequence(Qt::CTRL | Qt::Key_Return)}};
    // For Salvar this is its text followed by "(Ctrl+S)". The key is written in native form
    // because its spelling differs between platforms.
    for (const auto& [button, k] : expected)
        QCOMPARE(button->toolTip(), QStringLiteral("%1 (%2)").arg(button->text(), k.toString(QKeySequence::NativeText)));
    // Sair has no key, so it must not show a tip that promises one.
    QVERIFY(w.btnSair->toolTip().isEmpty());
}

void TestKeyboard::focusWhereWorkGoesOn()
{
    {
        TFrmFazenda w;
        QVERIFY(showActive(&w));
        QCOMPARE(QApplication::focusWidget(), w.cxGrid1);   // opening
        QCOMPARE(w.cxGrid1->currentIndex().row(), 0);
        key(QKeySequence(Qt::Key_F2));
        QCOMPARE(QApplication::focusWidget(), w.DBEdit2);
        key(QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(QApplication::focusWidget(), w.btnIncluir);   // the edit tab stays in front
        // Cancelling an insert started from the edit tab must bring the focus back to the same
        // button as a save does.
        key(QKeySequence(Qt::Key_Insert));
        key(QKeySequence(Qt::Key_Escape));
        QCOMPARE(QApplication::focusWidget(), w.btnIncluir);
        // Back to the list tab, so that F2 and Escape are also tried from there.
        w.PageControl1->setCurrentIndex(0);
        key(QKeySequence(Qt::Key_F2));
        key(QKeySequence(Qt::Key_Escape));
        QCOMPARE(QApplication::focusWidget(), w.btnIncluir);
        // The focus rests on Incluir, so a stray Space starts a new record. On Sair it would close
        // the window.
        QTest::keyClick(w.btnIncluir, Qt::Key_Space);   // Space goes on working, never closes the window
        QVERIFY(w.isVisible());
        QCOMPARE(modeOf(w), QStringLiteral("edit"));
        key(QKeySequence(Qt::Key_Escape));
    }
    {
        // A batch save brings the list to the front: the focus is on its current row.
        TFrmAnimal w;
        QVERIFY(showActive(&w));
        QCOMPARE(QApplication::focusWidget(), w.cxGrid1);
        key(QKeySequence(Qt::Key_Insert));
        // Tag 9, then Return to the farm cell and farm 1. No Return follows the farm, so Ctrl+S
        // itself has to take the last typed value along.
        type(QStringLiteral("9"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        type(QStringLiteral("1"));
        key(QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(f->dialogs.notices.last(), notices::kSaved);
        QCOMPARE(w.PageControl1->currentIndex(), 0);
        QCOMPARE(QApplication::focusWidget(), w.cxGrid1);
        QVERIFY(w.cxGrid1->currentIndex().isValid());
    }
    {
        // The picker opens with the focus in its list.
        DmDados->cdsAnimalTemp->Append();
        // The result is kept and checked after the picker has closed. A failing check inside the
        // callback would return before Sair is pressed and leave the modal window open.
        bool inList = false;
        WhenModal<TFrmFazenda> watch([&](TFrmFazenda& p) {
            inList = QApplication::focusWidget() == p.cxGrid1;
            tabToAndPress(p.btnSair);
        });
        // Blocks until the picker closes, so the watcher above has to exist before this call.
        SelecionarFazenda(*DmDados->cdsAnimalTempFAZENDA, *DmDados->cdsAnimalTempNOME);
        QCOMPARE(watch.seen, 1);
        QVERIFY(inList);
        // Drops the row that was appended only to give the picker fields to write to.
        DmDados->cdsAnimalTemp->Cancel();
    }
}

void TestKeyboard::accessibilityTree()
{
    TFrmPrincipal main;
    QVERIFY(showActive(&main));
    VERIFY_ALL_NAMED(&main);
    {
        TFrmFazenda w;
        QVERIFY(showActive(&w));
        VERIFY_ALL_NAMED(&w);
        // The walk does not report hidden controls, so it is repeated in each state that shows
        // others.
        w.btnAlterar->click();
        VERIFY_ALL_NAMED(&w);
        w.btnCancelar->click();
        // The separators are separators, not buttons.
        for (QToolButton* s : {w.ToolButton1, w.ToolButton2, w.ToolButton3})
            QCOMPARE(QAccessible::queryAccessibleInterface(s)->role(), QAccessible::Separator);
        // The grid's find bar and row count, and the entries of its context menu.
        w.cxGrid1->setFocus();
        // The find bar is opened by its key first, since its controls are not reported while
        // hidden.
        key(QKeySequence::Find);
        VERIFY_ALL_NAMED(&w);
        const QLabel* count = w.cxGrid1->findChild<QLabel*>(QStringLiteral("gridCount"));
        QVERIFY(count);
        QVERIFY(!QAccessible::queryAccessibleInterface(const_cast<QLabel*>(count))->text(QAccessible::Name).isEmpty());
        QStringList entries;
        // The menu holds up sendEvent below until it is closed, so the entries are read by a timer
        // that fires inside the menu's own event loop. It must be started before the event is
        // sent.
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
                for (int i = 0; i < iface->childCount(); ++i)
                    if (iface->child(i)->role() != QAccessible::Separator)
                        entries << iface->child(i)->text(QAccessible::Name);
                menu->close();
            }
        });
        // Sent with the Keyboard reason, as the menu key does, and to the viewport, where a
        // scrolling view takes its context menu events.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(10, 10), w.cxGrid1->viewport()->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(w.cxGrid1->viewport(), &menuKey);
        // An empty list means that the menu never opened. An entry without a name equals the null
        // string, so contains finds it.
        QVERIFY2(!entries.isEmpty() && !entries.contains(QString()), qPrintable(entries.join(QLatin1Char('|'))));
        w.DisableAllMenu();
        w.btnSelecionar->setEnabled(true);
        VERIFY_ALL_NAMED(&w);
    }
    {
        TFrmAnimal w;
        QVERIFY(showActive(&w));
        VERIFY_ALL_NAMED(&w);
        w.btnAlterar->click();
        VERIFY_ALL_NAMED(&w);
        w.btnCancelar->click();
        w.btnIncluir->click();
        VERIFY_ALL_NAMED(&w);
        w.btnCancelar->click();
    }
    DmDados->cdsFazenda->Open();
    QStringList inPreview;
    // The names are collected here and judged after the dialog is gone, so it is always rejected
    // and trigger can return.
    WhenModal<report::PreviewDialog> watch([&](report::PreviewDialog& p) {
        inPreview = nameless(&p);
        p.reject();
    });
    main.Fazenda2->trigger();
    QCOMPARE(watch.seen, 1);
    QVERIFY2(inPreview.isEmpty(), qPrintable(inPreview.join(QLatin1String(", "))));
}

void TestKeyboard::gridsTellTheirRowCount()
{
    TFrmAnimal w;
    QVERIFY(showActive(&w));
    // The description is read through the accessibility interface, as a screen reader gets it, and
    // not from the widget's property.
    const auto description = [](QWidget* g) {
        return QAccessible::queryAccessibleInterface(g)->text(QAccessible::Description);
    };
    QCOMPARE(w.cxGrid1->accessibleName(), QStringLiteral("Animais"));
    QCOMPARE(description(w.cxGrid1), QStringLiteral("1 registro"));
    key(QKeySequence(Qt::Key_Insert));
    QCOMPARE(w.cxGrid2->accessibleName(), QStringLiteral("Animais a incluir"));
    QCOMPARE(description(w.cxGrid2), QStringLiteral("1 registro"));
    type(QStringLiteral("8"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    type(QStringLiteral("1"));
    // The new row must show in the description at once: it changes from "1 registro" to "2
    // registros".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);   // past the last cell: a new row
    QCOMPARE(description(w.cxGrid2), QStringLiteral("2 registros"));
    key(QKeySequence(Qt::Key_Escape));
    key(QKeySequence(Qt::Key_Escape));
    // None, one and several rows each have their own wording; this is the wording for none, once
    // the batch has been left.
    QCOMPARE(description(w.cxGrid2), QStringLiteral("Nenhum registro"));
    TFrmFazenda farms;
    QCOMPARE(farms.cxGrid1->accessibleName(), QStringLiteral("Fazendas"));
}

void TestKeyboard::readOnlyAndDisabledLooks()
{
    TFrmAnimal w;
    QVERIFY(showActive(&w));
    key(QKeySequence(Qt::Key_F2));
    // In edit mode the boxes that never take typing are drawn apart from those that do.
    const QColor editable = w.DBEdit2->grab().toImage().pixelColor(w.DBEdit2->width() - 20, w.DBEdit2->height() / 2);
    // The colour is read from a single pixel at mid height near the right end, which is background
    // as long as the text does not reach that far. The casts give the list one element type.
    for (QWidget* box : {static_cast<QWidget*>(w.DBEdit1), static_cast<QWidget*>(w.DBEdit4)}) {
        const QColor readOnly = box->grab().toImage().pixelColor(box->width() - 6, box->height() / 2);
        QVERIFY2(readOnly != editable, qPrintable(box->objectName()));
        // Being different from the editable box is not enough: the read-only box must take exactly
        // the window's own colour.
        QCOMPARE(readOnly, w.palette().color(QPalette::Window));
    }
    shot(&w, QStringLiteral("animal-edit"));
    key(QKeySequence(Qt::Key_Escape));
    // Disabled text, on the edit tab and on the tool bar, keeps at least 4.5:1.
    shot(&w, QStringLiteral("animal-browse-disabled"));
    // The measurements below mean something only if these controls really are disabled, so that is
    // checked first.
    QVERIFY(!w.DBEdit2->isEnabled() && !w.btnSalvar->isEnabled());
    for (QWidget* disabled : {static_cast<QWidget*>(w.DBEdit1), static_cast<QWidget*>(w.DBEdit2),
                              static_cast<QWidget*>(w.DBEdit4)}) {
        const double ratio = drawnContrast(disabled);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(disabled->objectName()).arg(ratio)));
    }
    const double onToolBar = drawnContrast(w.btnSalvar);
    QVERIFY2(onToolBar >= 4.5, qPrintable(QString::number(onToolBar)));
}

void TestKeyboard::menuKeys()
{
    ui::MnemonicStyle::install();   // as the program starts
    TFrmPrincipal main;
    QVERIFY(showActive(&main));
    // The ampersand only marks the mnemonic and may stand at any letter, so it is taken out before
    // comparing.
    QCOMPARE(main.Cadastro1->title().remove(QLatin1Char('&')), QStringLiteral("Cadastro"));
    QCOMPARE(main.Relatrio1->title().remove(QLatin1Char('&')), QStringLiteral("Relatórios"));
    // The mnemonics are underlined while Alt is held, and only then.
    const QImage plain = main.MainMenu1->grab().toImage();
    // Pressed without a release, so that the menu bar can be drawn while the key is still down.
    QTest::keyPress(main.MainMenu1, Qt::Key_Alt, Qt::AltModifier);
    const QImage held = main.MainMenu1->grab().toImage();
    QTest::keyRelease(main.MainMenu1, Qt::Key_Alt);
    // Releasing Alt can leave the menu bar in keyboard mode with a title highlighted. That would
    // spoil the comparison with the plain picture, so Escape ends it first.
    if (main.MainMenu1->activeAction())
        QTest::keyClick(main.MainMenu1, Qt::Key_Escape);
    QVERIFY(plain != held);
    QCOMPARE(main.MainMenu1->grab().toImage(), plain);
    struct Case { QKeySequence keys; QMenu* opens; };
    // F10 is expected to open the first menu, the same one as Alt+C.
    for (const Case& c : {Case{QKeySequence(Qt::ALT | Qt::Key_C), main.Cadastro1},
                          Case{QKeySequence(Qt::ALT | Qt::Key_R), main.Relatrio1},
                          Case{QKeySequence(Qt::Key_F10), main.Cadastro1}}) {
        QTest::keySequence(&main, c.keys);
        // The popup may appear only after further events, so the comparison is repeated until it
        // holds or times out.
        QTRY_COMPARE(QApplication::activePopupWidget(), c.opens);
        QTest::keyClick(c.opens, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // Closing the menu can leave its title active, and the next case would then start from a
        // menu bar already in use.
        if (main.MainMenu1->activeAction())
            QTest::keyClick(main.MainMenu1, Qt::Key_Escape);
    }
}

void TestKeyboard::previewKeys()
{
    QString values;
    // With the two farms of init this makes 150, enough for the three pages or more that the page
    // keys need.
    for (int i = 3; i <= 150; ++i)
        values += QStringLiteral("insert into fazenda values (%1, 'FAZENDA %1');\n").arg(i);
    f->isql(values);
    TFrmPrincipal main;
    QVERIFY(showActive(&main));
    WhenModal<report::PreviewDialog> watch([&](report::PreviewDialog& p) {
        report::PageView* view = p.pageView();
        QVERIFY(p.document()->pageCount() >= 3);
        // The search buttons say what they look for.
        QStringList texts;
        for (QAction* a : p.findChildren<QAction*>())
            texts << a->text();
        QVERIFY(texts.contains(QStringLiteral("Localizar próxima")));
        QVERIFY(texts.contains(QStringLiteral("Localizar anterior")));
        for (QAction* a : p.findChildren<QAction*>())
            if (a->text() == QLatin1String("Imprimir..."))
                QCOMPARE(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));

        QCOMPARE(QApplication::focusWidget(), view);
        key(QKeySequence(Qt::Key_PageDown));
        // Pages count from 0, so the first PageDown gives 1 and End gives the page count minus 1.
        QCOMPARE(view->currentPage(), 1);
        key(QKeySequence(Qt::Key_End));
        QCOMPARE(view->currentPage(), p.document()->pageCount() - 1);
        key(QKeySequence(Qt::Key_PageUp));
        QCOMPARE(view->currentPage(), p.document()->pageCount() - 2);
        key(QKeySequence(Qt::Key_Home));
        QCOMPARE(view->currentPage(), 0);

        const int zoom = view->zoomPercentage();
        key(QKeySequence(Qt::CTRL | Qt::Key_Plus));
        QVERIFY(view->zoomPercentage() > zoom);
        // Two steps down after one step up end below the starting zoom, which shows that the key
        // really goes down and not just back.
        key(QKeySequence(Qt::CTRL | Qt::Key_Minus));
        key(QKeySequence(Qt::CTRL | Qt::Key_Minus));
        QVERIFY(view->zoomPercentage() < zoom);

        key(QKeySequence(Qt::CTRL | Qt::Key_F));
        QCOMPARE(QApplication::focusWidget(), p.searchBox());
        type(QStringLiteral("FAZENDA 1"));   // FAZENDA 1, 10 to 19, 100 to 150
        QTest::keyClick(p.searchBox(), Qt::Key_Return);
        QVERIFY(view->hit().found());
        // Copied by value, because the next search moves the view's hit.
        const auto first = view->hit().at;
        key(QKeySequence(Qt::Key_F3));
        const auto second = view->hit().at;
        QVERIFY(first < second);
        key(QKeySequence(Qt::SHIFT | Qt::Key_F3));
        // Searching backwards from the second hit must land exactly on the first, not merely
        // somewhere before it.
        QVERIFY(view->hit().at == first);
        // A single Escape closes the dialog, even after a search.
        key(QKeySequence(Qt::Key_Escape));
        QVERIFY(!p.isVisible());
    });
    main.Fazenda2->trigger();
    QCOMPARE(watch.seen, 1);
}

// A farm rename and a delete, a batch of two animals and a report search, by keys alone.
void TestKeyboard::withoutTheMouse()
{
    // No animal belongs to this farm, so it can be deleted.
    f->isql(QStringLiteral("insert into fazenda values (3, 'TERCEIRA');"));
    TFrmPrincipal main;
    QVERIFY(showActive(&main));

    // The watcher is set before the keys that open the window, because the window is modal and its
    // work is done inside this callback.
    WhenModal<TFrmFazenda> farms([&](TFrmFazenda& w) {
        QCOMPARE(QApplication::focusWidget(), w.cxGrid1);
        key(QKeySequence(Qt::CTRL | Qt::Key_Down));   // SEGUNDA
        key(QKeySequence(Qt::Key_F2));
        // Selects the old name, so that the typed one replaces it instead of being added to it.
        key(QKeySequence::SelectAll);
        type(QStringLiteral("segunda nova"));
        shot(&w, QStringLiteral("1-farm-rename"));
        key(QKeySequence(Qt::CTRL | Qt::Key_S));
        // The edit tab is still in front after the save, so moving to the next record must work
        // from there as well as from the list.
        key(QKeySequence(Qt::CTRL | Qt::Key_Down));   // TERCEIRA
        key(QKeySequence(Qt::CTRL | Qt::Key_Delete));   // asked, answered Yes
        shot(&w, QStringLiteral("2-farm-deleted"));
        tabToAndPress(w.btnSair);
    });
    QTest::keySequence(&main, QKeySequence(Qt::ALT | Qt::Key_C));
    QTRY_COMPARE(QApplication::activePopupWidget(), main.Cadastro1);
    QCOMPARE(main.Cadastro1->activeAction(), main.Fazenda1);
    QTest::keyClick(main.Cadastro1, Qt::Key_Return);
    QTRY_COMPARE(farms.seen, 1);
    // Comparing the whole list also proves that the question was asked once only.
    QCOMPARE(f->dialogs.confirmations, QStringList{QStringLiteral("Deseja realmente excluir a fazenda: \"TERCEIRA\"")});
    // The inner select fixes the order of the names, and the cast turns the blob that list returns
    // into plain text. The name was typed in small letters and is expected in capitals.
    QCOMPARE(f->scalar(QStringLiteral("select cast(list(nome, ',') as varchar(200)) from (select nome from fazenda order by id);")),
             QStringLiteral("PRIMEIRA,SEGUNDA NOVA"));

    WhenModal<TFrmAnimal> animals([&](TFrmAnimal& w) {
        key(QKeySequence(Qt::Key_Insert));
        type(QStringLiteral("101"));
        key(QKeySequence(Qt::Key_Return));
        type(QStringLiteral("1"));
        key(QKeySequence(Qt::Key_Return));   // past the last cell: a new row
        type(QStringLiteral("102"));
        key(QKeySequence(Qt::Key_Return));
        type(QStringLiteral("2"));
        shot(&w, QStringLiteral("3-batch"));
        // Saved straight after typing the last farm, without a Return; both rows must still reach
        // the database.
        key(QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(QApplication::focusWidget(), w.cxGrid1);
        shot(&w, QStringLiteral("4-batch-saved"));
        tabToAndPress(w.btnSair);
    });
    main.activateWindow();   // the offscreen platform has no window manager to do it
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keySequence(&main, QKeySequence(Qt::Key_F10));
    QTRY_COMPARE(QApplication::activePopupWidget(), main.Cadastro1);
    QTest::keyClick(main.Cadastro1, Qt::Key_Down);   // F10 opens the menu with no entry chosen
    // The first Down chooses the first entry and the second one moves to the animals.
    QTest::keyClick(main.Cadastro1, Qt::Key_Down);
    QTest::keyClick(main.Cadastro1, Qt::Key_Return);
    QTRY_COMPARE(animals.seen, 1);
    QCOMPARE(f->dialogs.notices.last(), notices::kSaved);
    QCOMPARE(f->scalar(QStringLiteral("select count(*) from animal where tag in ('101', '102');")), QStringLiteral("2"));

    WhenModal<report::PreviewDialog> preview([&](report::PreviewDialog& p) {
        key(QKeySequence(Qt::CTRL | Qt::Key_F));
        // Typed in small letters, while the farm is stored as SEGUNDA NOVA: the search must find
        // it regardless of case.
        type(QStringLiteral("nova"));
        key(QKeySequence(Qt::Key_Return));
        QVERIFY(p.pageView()->hit().found());
        shot(&p, QStringLiteral("5-report-search"));
        key(QKeySequence(Qt::Key_Escape));
    });
    main.activateWindow();   // the offscreen platform has no window manager to do it
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keySequence(&main, QKeySequence(Qt::ALT | Qt::Key_R));
    QTRY_COMPARE(QApplication::activePopupWidget(), main.Relatrio1);
    QTest::keyClick(main.Relatrio1, Qt::Key_Return);
    QTRY_COMPARE(preview.seen, 1);
    // Once the preview has closed, no report form may be left behind.
    QVERIFY(FrmRelatorios == nullptr);
}

// State, key → the button pressed and what the window shows after: a key goes to the control
// that claims it, to the window's table, or nowhere, as the state says.
void TestKeyboard::keysReachTheirTaker_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("after");

    const QKeySequence esc(Qt::Key_Escape), del(Qt::CTRL | Qt::Key_Delete), save(Qt::CTRL | Qt::Key_S);
    // The find bar closes itself: Escape is the window's only where nothing else takes it.
    QTest::newRow("find bar, Escape") << "fazenda find" << esc << "" << "browse, find closed";
    // While browsing, Ctrl+S belongs to nobody: nothing is pressed and the find bar stays open.
    QTest::newRow("find bar, Ctrl+S") << "fazenda find" << save << "" << "browse, find open";
    // Once the batch is cancelled its grid's keys are gone: Ctrl+Delete is Excluir again.
    QTest::newRow("batch cancelled, Ctrl+Delete") << "animal batch cancelled" << del << "btnExcluir" << "browse, 0 rows";
    // Every binding of Paste takes a block of lines into the batch grid.
    const QList<QKeySequence> paste = QKeySequence::keyBindings(QKeySequence::Paste);
    // The bindings of Paste differ between platforms, so the rows are made from the list. Two
    // lines pasted into a batch that opened with one untouched row leave two rows, not three.
    for (const QKeySequence& k : paste)
        QTest::addRow("batch, %s with a block", qPrintable(k.toString())) << "animal batch" << k << "" << "edit, 2 rows";
    // In the cell being edited a single value is the editor's.
    QTest::newRow("batch cell, Ctrl+V with one value") << "animal batch cell" << paste.first() << "" << "edit, 1 rows";
}

void TestKeyboard::keysReachTheirTaker()
{
    QFETCH(QString, state);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, pressed);
    QFETCH(QString, after);

    std::unique_ptr<TBase> w;
    if (state.startsWith(QLatin1String("fazenda")))
        w = std::make_unique<TFrmFazenda>();
    else
        w = std::make_unique<TFrmAnimal>();
    QVERIFY(showActive(w.get()));
    // A QPointer turns null if the find bar's edit is destroyed. The text about the find bar is
    // then left out and the comparison fails instead of reading a dead widget.
    QPointer<QWidget> findEdit;
    if (state == QLatin1String("fazenda find")) {
        key(QKeySequence::Find);
        findEdit = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(findEdit));
    } else if (state == QLatin1String("animal batch cancelled")) {
        key(QKeySequence(Qt::Key_Insert));
        key(QKeySequence(Qt::Key_Escape));
        // Puts the focus on the list, so that the key starts there and not where cancelling left
        // it.
        w->cxGrid1->setFocus();
    } else if (state == QLatin1String("animal batch")) {
        key(QKeySequence(Qt::Key_Insert));
        // The line break at the end must not count as a third line.
        QGuiApplication::clipboard()->setText(QStringLiteral("11\n12\n"));
    } else if (state == QLatin1String("animal batch cell")) {
        key(QKeySequence(Qt::Key_Insert));
        type(QStringLiteral("1"));
        // Proves that the digit opened a cell editor: the focus has left the grid itself.
        QVERIFY(QApplication::focusWidget() != static_cast<TFrmAnimal*>(w.get())->cxGrid2);
        QGuiApplication::clipboard()->setText(QStringLiteral("23"));
    }
    f->dialogs.answers.enqueue(false);   // Excluir is asked and answered No

    QStringList clicked;
    for (QToolButton* b : w->ToolBar1->findChildren<QToolButton*>())
        connect(b, &QToolButton::clicked, this, [&clicked, b] { clicked << b->objectName(); });
    key(keys);

    QCOMPARE(clicked, pressed.isEmpty() ? QStringList() : QStringList{pressed});
    QString seen = modeOf(*w);
    // Only the state with a find bar sets this pointer, so the other rows get no such text.
    if (findEdit)
        seen += findEdit->isVisible() ? QStringLiteral(", find open") : QStringLiteral(", find closed");
    if (state.startsWith(QLatin1String("animal")))
        seen += QStringLiteral(", %1 rows").arg(DmDados->cdsAnimalTemp->visibleRowCount());
    QCOMPARE(seen, after);
    if (state == QLatin1String("animal batch cell")) {
        // The 1 typed before and the 23 pasted make 123, so the value went in at the cursor and
        // did not replace the cell or start a new row.
        const auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("123"));
    }
}

// Keys pressed in a farm picker opened from the batch grid are the picker's: the window below,
// in edit mode with a typed row, neither cancels, saves, pastes nor drops a row.
void TestKeyboard::keysInAPickerStayInThePicker_data()
{
    QTest::addColumn<QKeySequence>("keys");
    // Each of these keys does something in the window below or in its batch grid, so each could do
    // harm there if it got past the picker.
    for (const QKeySequence& k : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_S),
                                  QKeySequence(Qt::CTRL | Qt::Key_Delete), QKeySequence(QKeySequence::Paste),
                                  QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_F2)})
        QTest::newRow(qPrintable(k.toString())) << k;
}

void TestKeyboard::keysInAPickerStayInThePicker()
{
    QFETCH(QKeySequence, keys);

    TFrmAnimal w;
    QVERIFY(showActive(&w));
    key(QKeySequence(Qt::Key_Insert));
    type(QStringLiteral("9"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);   // to the farm column
    // Two lines of tag and farm, parted by a tab. If Paste reached the batch, the row count or the
    // tag checked at the end would change.
    QGuiApplication::clipboard()->setText(QStringLiteral("31\t1\n32\t2\n"));
    f->dialogs.clear();   // Incluir's notice
    QString inPicker;
    WhenModal<TFrmFazenda> watch([&](TFrmFazenda& p) {
        key(keys);
        // Read before Sair is clicked, since modeOf would report a closed window afterwards.
        inPicker = modeOf(p);
        p.btnSair->click();
    });
    // F4 in the farm cell opens the picker and returns only once the callback has closed it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QCOMPARE(watch.seen, 1);
    QCOMPARE(inPicker, QStringLiteral("picker"));
    QCOMPARE(modeOf(w), QStringLiteral("edit"));
    // The batch must be just as it was: one row, tag 9, still in edit mode, and no message or
    // question shown since the list was cleared.
    QCOMPARE(DmDados->cdsAnimalTemp->visibleRowCount(), 1);
    QCOMPARE(DmDados->cdsAnimalTempTAG->asString(), QStringLiteral("9"));
    QVERIFY(f->dialogs.all.isEmpty());
}

// Creates the QApplication that the widgets need and runs the private slots. The moc file is
// included below because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
