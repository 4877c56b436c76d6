#include "views/ViewBase.h"
#include "dataset/Abort.h"
#include "ui/Accessibility.h"
#include "ui/Dialogs.h"
#include "ui/GridTools.h"
#include "ui/KeyActions.h"
#include "ui/WindowFont.h"
#include "views/Icons.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const char* kTag = "tag";

QFrame* bevelPanel(QWidget* parent, const char* name)
{
    // A raised outer and a lowered inner bevel, one pixel each.
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setFrameShape(QFrame::Box);
    p->setFrameShadow(QFrame::Raised);
    p->setLineWidth(1);
    p->setMidLineWidth(0);
    return p;
}
} // namespace

TBase::TBase(QWidget* parent)
    : QDialog(parent)
{
    initQuorvelResources();
    setObjectName(QStringLiteral("Base"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(ui::windowFont(11));
    resize(919, 543);
    // Disabled text stays legible: at least 4.5:1 against white and against the button face.
    QPalette legible = palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        legible.setColor(QPalette::Disabled, role, QColor(0x59, 0x59, 0x59));
    setPalette(legible);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The page control comes first in tab order (0), the tool bar's panel second (1).
    PageControl1 = new ui::PageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setAccessibleName(QStringLiteral("Páginas"));
    PageControl1->guardedTabBar()->setAccessibleName(QStringLiteral("Páginas"));

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet1->setAccessibleName(QStringLiteral("Visualização"));
    auto* browse = new QVBoxLayout(TabSheet1);
    browse->setContentsMargins(0, 0, 0, 0);
    cxGrid1 = new ui::DBGrid(TabSheet1);
    new ui::GridTools(cxGrid1);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setAccessibleName(QStringLiteral("Visualização"));
    cxGrid1DBTableView1 = new ui::DataSetModel(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1->setDataModel(cxGrid1DBTableView1);
    cxGrid1->setDataEntry(false);
    cxStyleOdd.background = palette().brush(QPalette::ToolTipBase);
    cxStyleOdd.textColor = Qt::black;
    cxGrid1->setOddRowStyle(cxStyleOdd);
    browse->addWidget(cxGrid1);
    PageControl1->addTab(TabSheet1, QStringLiteral("Visualização"));

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet2->setAccessibleName(QStringLiteral("Cadastro"));
    auto* edit = new QVBoxLayout(TabSheet2);
    edit->setContentsMargins(0, 0, 0, 0);
    Panel2 = bevelPanel(TabSheet2, "Panel2");
    auto* inner = new QVBoxLayout(Panel2);
    inner->setContentsMargins(2, 2, 2, 2);
    GroupBox1 = new QGroupBox(Panel2);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setEnabled(false);
    inner->addWidget(GroupBox1);
    edit->addWidget(Panel2);
    PageControl1->addTab(TabSheet2, QStringLiteral("Cadastro"));

    Panel1 = bevelPanel(this, "Panel1");
    Panel1->setFixedHeight(58);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    Panel1->setCursor(Qt::PointingHandCursor);
    auto* bar = new QVBoxLayout(Panel1);
    bar->setContentsMargins(2, 2, 2, 1);
    ToolBar1 = new QWidget(Panel1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(55);
    bar->addWidget(ToolBar1);

    btnIncluir = toolButton("btnIncluir", QStringLiteral("       Incluir       "), 0, QStringLiteral("incluir"), 0, true);
    btnAlterar = toolButton("btnAlterar", QStringLiteral("Alterar"), 1, QStringLiteral("alterar"), 78, true);
    btnExcluir = toolButton("btnExcluir", QStringLiteral("Excluir"), 2, QStringLiteral("excluir"), 156, true);
    btnCancelar = toolButton("btnCancelar", QStringLiteral("Cancelar"), 3, QStringLiteral("cancelar"), 234, false);
    btnSalvar = toolButton("btnSalvar", QStringLiteral("Salvar"), 4, QStringLiteral("salvar"), 312, false);
    ToolButton1 = separator("ToolButton1", 390, 28);
    btnAnterior = toolButton("btnAnterior", QStringLiteral("Anterior"), 5, QStringLiteral("anterior"), 418, true);
    btnProximo = toolButton("btnProximo", QStringLiteral("Próximo"), 6, QStringLiteral("proximo"), 496, true);
    ToolButton3 = separator("ToolButton3", 574, 59);
    btnSelecionar = toolButton("btnSelecionar", QStringLiteral("Selecionar"), 7, QStringLiteral("selecionar"), 633, false);
    ToolButton2 = separator("ToolButton2", 711, 122);
    btnSair = toolButton("btnSair", QStringLiteral("Sair"), 8, QStringLiteral("sair"), 833, true);

    root->addWidget(Panel1);
    root->addWidget(PageControl1, 1);

    connectHandlers();
    addKeyActions();
    qApp->installEventFilter(this);
}

TBase::~TBase()
{
    qApp->removeEventFilter(this);
}

QToolButton* TBase::toolButton(const char* name, const QString& caption, int tag, const QString& icon, int left,
                               bool enabled)
{
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(name));
    // Blanks around a caption only widened a button whose width depended on it; here every
    // button is 78 wide, and the blanks would push the word out of sight.
    b->setText(caption.trimmed());
    b->setAccessibleName(caption.trimmed());
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)));
    b->setIconSize(QSize(32, 32));
    b->setAutoRaise(true);
    b->setGeometry(left, 0, 78, 52);
    b->setCursor(Qt::PointingHandCursor);
    // Reachable with Tab for keyboard users; a click leaves the focus where it was, so
    // what is being typed is still handed over by the button's own handler.
    b->setFocusPolicy(Qt::TabFocus);
    b->setProperty(kTag, tag);
    b->setEnabled(enabled);
    return b;
}

QToolButton* TBase::separator(const char* name, int left, int width)
{
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setGeometry(left, 0, width, 52);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAttribute(Qt::WA_TransparentForMouseEvents);
    b->setProperty(kTag, 0);
    ui::exposeAsSeparator(b);
    return b;
}

int TBase::tagOf(const QObject* button)
{
    return button ? button->property(kTag).toInt() : -1;
}

void TBase::connectHandlers()
{
    const auto bind = [this](QToolButton* b, void (TBase::*handler)(QObject*)) {
        connect(b, &QToolButton::clicked, this, [this, b, handler] { ui::guarded([&] { (this->*handler)(b); }); });
    };
    bind(btnIncluir, &TBase::btnIncluirClick);
    bind(btnAlterar, &TBase::btnAlterarClick);
    bind(btnExcluir, &TBase::btnExcluirClick);
    bind(btnCancelar, &TBase::btnCancelarClick);
    bind(btnSalvar, &TBase::btnSalvarClick);
    bind(btnAnterior, &TBase::btnAnteriorClick);
    bind(btnProximo, &TBase::btnProximoClick);
    bind(btnSelecionar, &TBase::btnSelecionarClick);
    bind(btnSair, &TBase::btnSairClick);

    PageControl1->setChangeGuard([this] {
        bool allow = true;
        ui::guarded([&] { PageControl1Changing(PageControl1, allow); });
        return allow;
    });
    connect(cxGrid1, &ui::DBGrid::gridDoubleClicked, this,
            [this] { ui::guarded([this] { cxGrid1DBTableView1DblClick(cxGrid1); }); });
}

void TBase::addKeyActions()
{
    m_keys = new ui::KeyActions(this);
    // Each key presses its button, so the button's handler and every rule of it apply; a key
    // is live exactly while its button is enabled.
    const auto press = [this](QToolButton* b, const QList<QKeySequence>& keys) {
        m_keys->add(b->text(), keys, [b] { return b->isEnabled(); }, [b] { b->click(); });
        b->setToolTip(QStringLiteral("%1 (%2)").arg(b->text(), keys.first().toString(QKeySequence::NativeText)));
    };
    press(btnIncluir, {QKeySequence(Qt::Key_Insert)});
    press(btnAlterar, {QKeySequence(Qt::Key_F2)});
    press(btnExcluir, {QKeySequence(Qt::CTRL | Qt::Key_Delete)});
    // Escape in a cell editor undoes the cell (the editor's own); in a data-entry grid it
    // drops a new row that holds nothing, when other rows remain. A row with a value is
    // never dropped on this key: Escape is then Cancelar, which asks.
    m_keys->add(QStringLiteral("Desfazer a linha"), {QKeySequence(Qt::Key_Escape)},
                [] {
                    const auto* grid = qobject_cast<ui::DBGrid*>(QApplication::focusWidget());
                    return grid && grid->dataEntry() && grid->rowBlank() && grid->dataSet()->visibleRowCount() > 1;
                },
                [] {
                    if (auto* grid = qobject_cast<ui::DBGrid*>(QApplication::focusWidget()))
                        grid->cancelRow();
                });
    press(btnCancelar, {QKeySequence(Qt::Key_Escape)});
    press(btnSalvar, {QKeySequence(Qt::CTRL | Qt::Key_S)});
    press(btnAnterior, {QKeySequence(Qt::CTRL | Qt::Key_Up)});
    press(btnProximo, {QKeySequence(Qt::CTRL | Qt::Key_Down)});
    // Taken before Enter-as-Tab sees the key, and only while Selecionar is enabled.
    press(btnSelecionar, {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // A registry window has no cancel button: an Escape nothing took does not close it.
    m_keys->addUnclaimed(QStringLiteral("Manter a janela aberta"), {QKeySequence(Qt::Key_Escape)}, [] {});
}

void TBase::focusBrowse()
{
    // Where work goes on after a save or a cancel: the list's current row when it is in
    // front, else Incluir; never Sair, which one Space would press.
    if (PageControl1->currentIndex() == 0)
        cxGrid1->setFocus();
    else
        btnIncluir->setFocus();
}

// ---- the state switch

void TBase::ControlButtons(QToolButton* AButton)
{
    const int tag = tagOf(AButton);
    if (tag == 0 || tag == 1) {
        GroupBox1->setEnabled(true);
        PageControl1->setCurrentIndex(1);
        btnIncluir->setEnabled(false);
        btnAlterar->setEnabled(false);
        btnExcluir->setEnabled(false);
        btnCancelar->setEnabled(true);
        btnSair->setEnabled(false);
        btnSalvar->setEnabled(true);
    } else if (tag == 3 || tag == 4) {
        GroupBox1->setEnabled(false);
        btnIncluir->setEnabled(true);
        btnAlterar->setEnabled(true);
        btnExcluir->setEnabled(true);
        btnCancelar->setEnabled(false);
        btnSair->setEnabled(true);
        btnSalvar->setEnabled(false);
        focusBrowse();
    }
    btnAnterior->setEnabled(!btnCancelar->isEnabled());
    btnProximo->setEnabled(!btnCancelar->isEnabled());
}

void TBase::DisableAllMenu()
{
    const QList<QToolButton*> buttons = findChildren<QToolButton*>();
    for (QToolButton* b : buttons) {
        // Exactly tool buttons of the window's own; a tab bar's scroll arrows are not.
        if (b->metaObject() != &QToolButton::staticMetaObject || qobject_cast<QTabBar*>(b->parentWidget()))
            continue;
        if (b->objectName() != QLatin1String("btnSair"))
            b->setEnabled(false);
    }
}

// ---- handlers

bool TBase::mayDiscard()
{
    const QString question = discardQuestion();
    return question.isEmpty() || ui::Dialogs::current().confirm(question);
}

void TBase::btnSairClick(QObject*)
{
    if (!mayDiscard())
        return;
    discardTyped();
    done(mrCancel);
}

void TBase::btnSelecionarClick(QObject*)
{
    done(mrOk);
}

void TBase::btnIncluirClick(QObject* Sender) { ControlButtons(qobject_cast<QToolButton*>(Sender)); }
void TBase::btnAlterarClick(QObject* Sender) { ControlButtons(qobject_cast<QToolButton*>(Sender)); }
void TBase::btnExcluirClick(QObject* Sender) { ControlButtons(qobject_cast<QToolButton*>(Sender)); }
void TBase::btnCancelarClick(QObject* Sender)
{
    // "Não" ends the derived window's Cancelar too, before it drops anything.
    if (!mayDiscard())
        ds::Abort();
    ControlButtons(qobject_cast<QToolButton*>(Sender));
}
void TBase::btnSalvarClick(QObject* Sender) { ControlButtons(qobject_cast<QToolButton*>(Sender)); }
void TBase::btnAnteriorClick(QObject* Sender) { ControlButtons(qobject_cast<QToolButton*>(Sender)); }
void TBase::btnProximoClick(QObject* Sender) { ControlButtons(qobject_cast<QToolButton*>(Sender)); }

void TBase::FormCreate(QObject*)
{
    PageControl1->setCurrentIndex(0);
}

void TBase::FormKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        Key = 0;
        SelectNext();
    }
}

void TBase::PageControl1Changing(QObject*, bool& AllowChange)
{
    AllowChange = !btnCancelar->isEnabled();
}

void TBase::cxGrid1DBTableView1DblClick(QObject*)
{
    if (btnSair->isEnabled())
        btnSelecionarClick(btnSelecionar);
}

void TBase::reject()
{
    bool close = false;
    ui::guarded([&] {
        close = mayDiscard();
        if (close)
            discardTyped();
    });
    if (close)
        done(mrCancel);
}

void TBase::SelectNext()
{
    QWidget* f = focusWidget();
    if (f && f->window() == this) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(f, &tab);
    } else {
        focusNextPrevChild(true);
    }
}

// ---- events

bool TBase::event(QEvent* e)
{
    const bool result = QDialog::event(e);
    // Polished once fully built (again for each derived class): the window's creation
    // handler runs after the derived window has laid out its own controls.
    if (e->type() == QEvent::Polish && metaObject() != m_createdAs) {
        m_createdAs = metaObject();
        ui::guarded([this] {
            FormCreate(this);
            arrangeTabOrder();
        });
    }
    return result;
}

void TBase::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        cxGrid1->setFocus();
}

void TBase::arrangeTabOrder()
{
    // The derived window's controls were added after the tool bar; the tool bar goes last.
    // (Tab order is kept among widgets that take the focus by Tab.)
    QWidget* last = nullptr;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (!ToolBar1->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            last = w;
    if (!last)
        return;
    for (QToolButton* b : {btnIncluir, btnAlterar, btnExcluir, btnCancelar, btnSalvar, btnAnterior, btnProximo,
                           btnSelecionar, btnSair}) {
        setTabOrder(last, b);
        last = b;
    }
}

bool TBase::eventFilter(QObject* watched, QEvent* e)
{
    // Key preview for Enter as Tab: the window sees every key of its controls before they do.
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this) {
        auto* k = static_cast<QKeyEvent*>(e);
        int key = k->key();
        ui::guarded([&] { FormKeyDown(this, key, k->modifiers()); });
        if (key == 0)
            return true;
    }
    return QDialog::eventFilter(watched, e);
}
