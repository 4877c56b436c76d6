// The registry window base: the tool bar's layout, the state switch of browse, edit and
// picker mode, Enter as Tab, the tab guard, the creation page and every way out of the
// modal loop.
#include <QtTest>
#include <QGroupBox>
#include <QClipboard>
#include <QLineEdit>
#include <QShortcut>
#include <QTabBar>
#include <QToolButton>

#include "Typing.h"
#include "ui/KeyActions.h"
#include "views/ViewBase.h"

namespace {

// A registry window with two edits on its edit tab, stored with the edit tab in front.
class TestWindow : public TBase {
public:
    TestWindow()
    {
        first = new QLineEdit(GroupBox1);
        first->setObjectName(QStringLiteral("first"));
        first->setGeometry(32, 60, 73, 21);
        second = new QLineEdit(GroupBox1);
        second->setObjectName(QStringLiteral("second"));
        second->setGeometry(32, 118, 198, 21);
        PageControl1->setCurrentIndex(1);
    }
    QLineEdit* first;
    QLineEdit* second;
};

// Runs `act` inside the window's modal loop and answers exec()'s result.
int execWith(TBase& w, const std::function<void()>& act)
{
    QTimer::singleShot(0, &w, act);
    QTimer::singleShot(5000, &w, [&w] { w.done(-1); });   // a way out should the act fail
    return w.exec();
}

} // namespace

class TestViewBase : public QObject {
    Q_OBJECT

private slots:
    void toolBarLayout();
    void modes_data();
    void modes();
    void pickerModeKeepsTheRest();
    void formCreateShowsTheBrowseTab();
    void enterMovesToTheNextControl_data();
    void enterMovesToTheNextControl();
    void tabGuardWhileEditing();
    void modalResults_data();
    void modalResults();
    void doubleClickWhileSairDisabledDoesNothing();
    void keyTableOrderAndReach();
};

void TestViewBase::toolBarLayout()
{
    TestWindow w;
    QVERIFY(showActive(&w));
    struct Entry { const char* name; const char* caption; int tag; bool enabled; };
    const Entry entries[] = {
        {"btnIncluir", "       Incluir       ", 0, true},
        {"btnAlterar", "Alterar", 1, true},
        {"btnExcluir", "Excluir", 2, true},
        {"btnCancelar", "Cancelar", 3, false},
        {"btnSalvar", "Salvar", 4, false},
        {"ToolButton1", "", 0, true},
        {"btnAnterior", "Anterior", 5, true},
        {"btnProximo", "Próximo", 6, true},
        {"ToolButton3", "", 0, true},
        {"btnSelecionar", "Selecionar", 7, false},
        {"ToolButton2", "", 0, true},
        {"btnSair", "Sair", 8, true},
    };
    int right = 0;   // where the button before ends
    for (const Entry& e : entries) {
        auto* b = w.ToolBar1->findChild<QToolButton*>(QString::fromLatin1(e.name));
        QVERIFY2(b, e.name);
        QCOMPARE(b->text(), QString::fromUtf8(e.caption).trimmed());
        QCOMPARE(TBase::tagOf(b), e.tag);
        QCOMPARE(b->isEnabled(), e.enabled);
        // The operator sees every button, in this order, side by side and whole.
        const QRect inWindow(b->mapTo(&w, QPoint(0, 0)), b->size());
        QVERIFY2(b->isVisible() && inWindow.left() >= right && w.rect().contains(inWindow), e.name);
        right = inWindow.right() + 1;
        if (*e.caption) {
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) <= b->width(), e.name);
            QCOMPARE(b->accessibleName(), QString::fromUtf8(e.caption).trimmed());
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QCOMPARE(b->iconSize(), QSize(32, 32));
            QVERIFY2(!b->icon().pixmap(32, 32).isNull(), e.name);
            QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
        }
    }
    QCOMPARE(w.PageControl1->tabText(0), QStringLiteral("Visualização"));
    QCOMPARE(w.PageControl1->tabText(1), QStringLiteral("Cadastro"));
    QCOMPARE(w.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(w.font().pixelSize(), 11);
    QVERIFY(!w.GroupBox1->isEnabled());
    QCOMPARE(w.cxGrid1->accessibleName(), QStringLiteral("Visualização"));
    QCOMPARE(w.cxStyleOdd.textColor, QColor(Qt::black));
    QCOMPARE(w.cxStyleOdd.background.color(), w.palette().color(QPalette::ToolTipBase));
}

// Each row: buttons pressed one after the other ("picker" puts the window in picker mode),
// then the expected state: Incluir, Alterar, Excluir, Cancelar, Salvar, Anterior, Próximo,
// Selecionar, Sair, GroupBox1 (1 enabled, 0 disabled), and the page in front.
void TestViewBase::modes_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("page");

    QTest::newRow("creation") << QStringList{} << "1110011010" << 0;
    QTest::newRow("Incluir") << QStringList{"btnIncluir"} << "0001100001" << 1;
    QTest::newRow("Alterar") << QStringList{"btnAlterar"} << "0001100001" << 1;
    QTest::newRow("Incluir, Cancelar") << QStringList{"btnIncluir", "btnCancelar"} << "1110011010" << 1;
    QTest::newRow("Alterar, Salvar") << QStringList{"btnAlterar", "btnSalvar"} << "1110011010" << 1;
    QTest::newRow("Excluir") << QStringList{"btnExcluir"} << "1110011010" << 0;
    QTest::newRow("Anterior, Próximo") << QStringList{"btnAnterior", "btnProximo"} << "1110011010" << 0;
    QTest::newRow("picker") << QStringList{"picker"} << "0000000110" << 0;
    QTest::newRow("Alterar, Salvar, picker") << QStringList{"btnAlterar", "btnSalvar", "picker"} << "0000000110" << 1;
}

void TestViewBase::modes()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    QFETCH(int, page);

    TestWindow w;
    w.ensurePolished();
    for (const QString& step : steps) {
        if (step == QLatin1String("picker")) {
            w.DisableAllMenu();
            w.btnSelecionar->setEnabled(true);
            continue;
        }
        auto* b = w.findChild<QToolButton*>(step);
        QVERIFY(b->isEnabled());
        b->click();
    }
    const QList<QWidget*> controls{w.btnIncluir, w.btnAlterar, w.btnExcluir, w.btnCancelar, w.btnSalvar,
                                   w.btnAnterior, w.btnProximo, w.btnSelecionar, w.btnSair, w.GroupBox1};
    QString state;
    for (QWidget* c : controls)
        state += c->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(state, expected);
    QCOMPARE(w.PageControl1->currentIndex(), page);
}

void TestViewBase::pickerModeKeepsTheRest()
{
    TestWindow w;
    w.ensurePolished();
    w.PageControl1->setCurrentIndex(1);
    QList<bool> tabBarButtons;
    for (QToolButton* b : w.PageControl1->tabBar()->findChildren<QToolButton*>())
        tabBarButtons << b->isEnabled();
    w.DisableAllMenu();
    for (QToolButton* sep : {w.ToolButton1, w.ToolButton2, w.ToolButton3})
        QVERIFY(!sep->isEnabled());
    QVERIFY(w.btnSair->isEnabled());
    QVERIFY(!w.btnSelecionar->isEnabled());   // the caller enables it
    QCOMPARE(w.PageControl1->currentIndex(), 1);
    QVERIFY(!w.GroupBox1->isEnabled());
    QVERIFY(w.cxGrid1->isEnabled());
    // The tab bar's scroll arrows are Qt's, not the window's: they keep their state.
    QList<bool> after;
    for (QToolButton* b : w.PageControl1->tabBar()->findChildren<QToolButton*>())
        after << b->isEnabled();
    QCOMPARE(after, tabBarButtons);
}

void TestViewBase::formCreateShowsTheBrowseTab()
{
    TestWindow w;   // stored with the edit tab in front
    QCOMPARE(w.PageControl1->currentIndex(), 1);
    w.show();
    QCOMPARE(w.PageControl1->currentIndex(), 0);
}

void TestViewBase::enterMovesToTheNextControl_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::AltModifier);
}

void TestViewBase::enterMovesToTheNextControl()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    TestWindow w;
    QVERIFY(showActive(&w));
    w.btnIncluir->click();
    w.first->setFocus();
    QCOMPARE(QApplication::focusWidget(), w.first);
    QSignalSpy entered(w.first, &QLineEdit::returnPressed);

    QTest::keyClick(w.first, Qt::Key(key), modifiers);
    QCOMPARE(QApplication::focusWidget(), w.second);   // forward, whatever the modifier
    QCOMPARE(entered.count(), 0);                        // the edit never saw the Enter

    // From the last edit of the page the focus goes on to the enabled tool buttons.
    QTest::keyClick(w.second, Qt::Key(key), modifiers);
    QCOMPARE(QApplication::focusWidget(), w.btnCancelar);
    QTest::keyClick(w.btnCancelar, Qt::Key(key), modifiers);
    QCOMPARE(QApplication::focusWidget(), w.btnSalvar);
    QVERIFY(w.btnCancelar->isEnabled());   // Enter moved the focus, pressed nothing
    QVERIFY(w.isVisible());
}

void TestViewBase::tabGuardWhileEditing()
{
    TestWindow w;
    QVERIFY(showActive(&w));
    QTabBar* tabs = w.PageControl1->tabBar();
    const auto clickTab = [&](int i) { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center()); };

    // Browse mode: the user moves freely.
    clickTab(1);
    QCOMPARE(w.PageControl1->currentIndex(), 1);
    clickTab(0);
    QCOMPARE(w.PageControl1->currentIndex(), 0);

    // Edit mode: the edit tab cannot be left by the tabs, by mouse or keyboard, silently.
    w.btnAlterar->click();
    QCOMPARE(w.PageControl1->currentIndex(), 1);
    clickTab(0);
    QCOMPARE(w.PageControl1->currentIndex(), 1);
    tabs->setFocus();
    QTest::keyClick(tabs, Qt::Key_Left);
    QCOMPARE(w.PageControl1->currentIndex(), 1);
    QTest::keyClick(w.PageControl1, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(w.PageControl1->currentIndex(), 1);
    // A change made by the program is not refused.
    w.PageControl1->setCurrentIndex(0);
    QCOMPARE(w.PageControl1->currentIndex(), 0);
    w.PageControl1->setCurrentIndex(1);

    // Back in browse mode the edit tab stays in front until the user leaves it.
    w.btnCancelar->click();
    QCOMPARE(w.PageControl1->currentIndex(), 1);
    clickTab(0);
    QCOMPARE(w.PageControl1->currentIndex(), 0);
}

void TestViewBase::modalResults_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("picker");
    QTest::addColumn<int>("result");
    QTest::newRow("Selecionar") << "Selecionar" << true << int(TBase::mrOk);
    QTest::newRow("double-click in picker") << "double-click" << true << int(TBase::mrOk);
    QTest::newRow("double-click in browse mode") << "double-click" << false << int(TBase::mrOk);
    QTest::newRow("Sair") << "Sair" << false << int(TBase::mrCancel);
    QTest::newRow("Sair in picker") << "Sair" << true << int(TBase::mrCancel);
    QTest::newRow("title bar") << "close" << false << int(TBase::mrCancel);
    QTest::newRow("title bar in picker") << "close" << true << int(TBase::mrCancel);
    QTest::newRow("title bar in edit mode") << "close in edit" << false << int(TBase::mrCancel);
}

void TestViewBase::modalResults()
{
    QFETCH(QString, way);
    QFETCH(bool, picker);
    QFETCH(int, result);

    TestWindow w;
    if (picker) {
        w.DisableAllMenu();
        w.btnSelecionar->setEnabled(true);
    }
    const int r = execWith(w, [&] {
        // Escape never ends a registry window.
        QTest::keyClick(&w, Qt::Key_Escape);
        QTest::keyClick(w.cxGrid1, Qt::Key_Escape);
        if (!w.isVisible())
            return;
        if (way == QLatin1String("Selecionar"))
            w.btnSelecionar->click();
        else if (way == QLatin1String("double-click"))
            QTest::mouseDClick(w.cxGrid1->viewport(), Qt::LeftButton);
        else if (way == QLatin1String("Sair"))
            w.btnSair->click();
        else if (way == QLatin1String("close"))
            w.close();
        else if (way == QLatin1String("close in edit")) {
            w.btnIncluir->click();
            w.close();
        }
    });
    QCOMPARE(r, result);
}

void TestViewBase::doubleClickWhileSairDisabledDoesNothing()
{
    TestWindow w;
    bool stillOpen = false;
    const int r = execWith(w, [&] {
        w.btnIncluir->click();   // edit mode: Sair disabled
        w.PageControl1->setCurrentIndex(0);
        QTest::mouseDClick(w.cxGrid1->viewport(), Qt::LeftButton);
        stillOpen = w.isVisible();
        w.btnCancelar->click();
        w.btnSair->click();
    });
    QVERIFY(stillOpen);
    QCOMPARE(r, int(TBase::mrCancel));
}

// The window's key table: for one key the first entry whose condition holds takes it, the
// conditions read as the key arrives; an area's keys come before the focused control's own
// and before any window shortcut, and only while the focus is inside the area.
void TestViewBase::keyTableOrderAndReach()
{
    TestWindow w;
    auto* area = new QWidget(w.GroupBox1);
    area->setGeometry(32, 180, 200, 30);
    auto* inArea = new QLineEdit(area);   // made after the window's table, as a grid's cell editor is
    QVERIFY(showActive(&w));
    w.btnIncluir->click();   // edit mode: the edits take input
    const auto press = [](QWidget* target, const QKeySequence& k) {
        target->setFocus();
        QTest::keySequence(QApplication::focusWidget(), k);
    };

    QStringList ran;
    bool firstOn = true, secondOn = true;
    const QKeySequence f9(Qt::Key_F9);
    w.keyActions()->add(QStringLiteral("first"), {f9}, [&] { return firstOn; }, [&] { ran << QStringLiteral("first"); });
    w.keyActions()->add(QStringLiteral("second"), {f9}, [&] { return secondOn; }, [&] { ran << QStringLiteral("second"); });
    press(w.first, f9);
    firstOn = false;
    press(w.first, f9);
    secondOn = false;
    press(w.first, f9);
    QCOMPARE(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    // Ctrl+V, which a line edit claims for itself, and Ctrl+Delete, which a window shortcut holds.
    const QKeySequence paste(QKeySequence::Paste), ctrlDel(Qt::CTRL | Qt::Key_Delete);
    QGuiApplication::clipboard()->setText(QStringLiteral("xy"));
    int windowShortcut = 0;
    connect(new QShortcut(ctrlDel, &w), &QShortcut::activated, [&] { ++windowShortcut; });
    auto* inside = new QAction(&w);
    inside->setShortcuts({paste, ctrlDel});
    int taken = 0;
    bool insideOn = true;
    connect(inside, &QAction::triggered, [&] { ++taken; });
    w.keyActions()->addInside(area, inside, [&] { return insideOn; });
    press(inArea, paste);
    press(inArea, ctrlDel);
    QCOMPARE(taken, 2);
    QCOMPARE(inArea->text(), QString());
    QCOMPARE(windowShortcut, 0);
    press(w.first, paste);   // outside the area: the edit's own
    QCOMPARE(taken, 2);
    QCOMPARE(w.first->text(), QStringLiteral("xy"));
    insideOn = false;
    press(inArea, paste);
    press(inArea, ctrlDel);
    QCOMPARE(taken, 2);
    QCOMPARE(inArea->text(), QStringLiteral("xy"));
    QCOMPARE(windowShortcut, 1);
}

QTEST_MAIN(TestViewBase)
#include "tst_viewbase.moc"
