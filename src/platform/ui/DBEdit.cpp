#include "ui/DBEdit.h"
#include "ui/LengthLimit.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"
#include "ui/Dialogs.h"
#include "ui/Validators.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace ui {

DBEdit::DBEdit(QWidget* parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this] { guarded([this] { onTextEdited(); }); });
}

void DBEdit::setDataSource(ds::DataSource* source)
{
    m_source = source;
    bind();
}

void DBEdit::setDataField(const QString& fieldName)
{
    m_fieldName = fieldName;
    bind();
}

void DBEdit::setCharCase(CharCase c)
{
    m_charCase = c;
    textValidator()->setUpperCase(c == CharCase::Upper);
}

TextValidator* DBEdit::textValidator()
{
    if (!m_textValidator) {
        m_textValidator = new TextValidator(this);
        setValidator(m_textValidator);
    }
    return m_textValidator;
}

void DBEdit::bind()
{
    if (m_bound)
        disconnect(m_bound, nullptr, this, nullptr);
    m_bound = m_source ? m_source->dataSet() : nullptr;
    m_field = (m_bound && !m_fieldName.isEmpty()) ? m_bound->findField(m_fieldName) : nullptr;
    m_dirty = false;
    if (m_field)
        fieldBound(*m_field);
    if (!m_bound) {
        refresh();
        return;
    }
    ds::ClientDataSet* d = m_bound;
    connect(d, &ds::ClientDataSet::currentChanged, this, [this] { refresh(); });
    connect(d, &ds::ClientDataSet::reset, this, [this] { refresh(); });
    connect(d, &ds::ClientDataSet::stateChanged, this, [this](ds::DataSetState s) {
        if (s == ds::DataSetState::Browse || s == ds::DataSetState::Inactive)
            refresh();
    });
    // A field written by the program shows at once; another field's change leaves what
    // is being typed alone; a change of the whole row (post, cancel) shows the row.
    connect(d, &ds::ClientDataSet::fieldChanged, this, [this](int, ds::Field* f) {
        if (f == m_field)
            refresh();
    });
    connect(d, &ds::ClientDataSet::rowChanged, this, [this](int row) {
        if (m_bound && row == m_bound->RecNo())
            refresh();
    });
    connect(d, &ds::ClientDataSet::updateRecordRequested, this, [this] {
        if (m_dirty)
            updateRecord();
    });
    refresh();
}

void DBEdit::fieldBound(ds::Field& f)
{
    if (f.dataType() != ds::FieldType::String)
        return;
    if (f.size() > 0)
        limitLength(this, f.size());
    textValidator();   // what is pasted is plain text too
}

QString DBEdit::displayText(ds::Field& f) const
{
    return f.asString();
}

void DBEdit::refresh()
{
    if (m_startingEdit)
        return;
    m_dirty = false;
    const QString shown = (m_field && m_bound && m_bound->Active()) ? displayText(*m_field) : QString();
    if (shown != text())
        setText(shown);
}

void DBEdit::onTextEdited()
{
    ds::ClientDataSet* d = m_bound;
    if (!m_field || !d || !d->Active())
        return;
    m_dirty = true;
    if (d->State() == ds::DataSetState::Browse) {
        if (m_source->autoEdit()) {
            const QString typed = text();
            const int cursor = cursorPosition();
            m_startingEdit = true;
            try {
                d->Edit();
            } catch (...) {
                m_startingEdit = false;
                refresh();
                throw;
            }
            m_startingEdit = false;
            if (text() != typed) {   // a new row shows empty; keep what was typed
                setText(typed);
                setCursorPosition(cursor);
            }
        }
        if (d->State() == ds::DataSetState::Browse) {
            refresh();
            return;
        }
    }
    emit edited();
}

void DBEdit::updateRecord()
{
    if (!m_dirty || !m_field || !m_bound)
        return;
    m_dirty = false;
    try {
        m_field->setValue(fieldText(text()));
    } catch (...) {
        refresh();
        throw;
    }
    refresh();
}

void DBEdit::handOver()
{
    if (m_dirty)
        guarded([this] { updateRecord(); });
}

void DBEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // A context menu or another application taking the focus is not leaving the edit.
    if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
        handOver();
}

void DBEdit::changeEvent(QEvent* e)
{
    QLineEdit::changeEvent(e);
    // Disabling the container takes the edit out of use: what was typed goes to the field
    // even where no focus event is sent (a window that is not active).
    if (e->type() == QEvent::EnabledChange && !isEnabled())
        handOver();
}

void DBEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && m_dirty) {
        refresh();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

} // namespace ui
