/*
 * Builds a one-line bar with a text box and a close button, and reports what the user does in it
 * through signals. It neither filters rows nor hides itself once opened: typing, closing and
 * moving to the rows are only announced, and the receiver acts on them. The bar is the event
 * filter of its own text box, so it sees Escape and Down before the box does and can consume them.
 */
#include "ui/FindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace ui {

FindBar::FindBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("findBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(6);
    auto* label = new QLabel(QStringLiteral("Localizar:"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("findText"));
    m_edit->setAccessibleName(QStringLiteral("Localizar"));
    m_edit->setPlaceholderText(QStringLiteral("Texto em qualquer coluna"));
    m_edit->setClearButtonEnabled(true);
    m_edit->setMaximumWidth(320);
    label->setBuddy(m_edit);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("findClose"));
    m_close->setAutoRaise(true);
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setToolTip(QStringLiteral("Fechar a busca (Esc)"));
    m_close->setAccessibleName(QStringLiteral("Fechar a busca"));
    // A click leaves the focus where it was, so the receiver of closed() decides where it goes.
    m_close->setFocusPolicy(Qt::NoFocus);
    row->addWidget(label);
    row->addWidget(m_edit, 1);
    row->addStretch();
    row->addWidget(m_close);
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textChanged, this, &FindBar::textChanged);
    connect(m_close, &QToolButton::clicked, this, &FindBar::closed);
    // An explicit hide() keeps the bar hidden when its parent is shown, until open() is called.
    hide();
}

QString FindBar::text() const
{
    return m_edit->text();
}

void FindBar::open()
{
    show();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
}

bool FindBar::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_edit && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Escape) {
            emit closed();
            return true;
        }
        if (k->key() == Qt::Key_Down || k->key() == Qt::Key_PageDown) {
            emit toRows();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace ui
