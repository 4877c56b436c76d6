/*
 * Draws and edits grid cells, adding a button to the columns that have one and a highlight to text
 * matching the filter. columnOf() finds the column behind an index, and painting, editor creation,
 * geometry and mouse handling branch on its answer. They share buttonRect(), so the strip that is
 * drawn, pressed and left free by the editor is the same. An editor made for a field carries its
 * cell's index as a property, from which eventFilter() knows the cell a key belongs to. Button
 * presses leave as a signal; edited values reach the model through setModelData().
 */
#include "ui/GridDelegate.h"
#include "ui/LengthLimit.h"
#include "dataset/Field.h"
#include "ui/DataSetModel.h"
#include "ui/GridColumn.h"
#include "ui/RowOrderModel.h"
#include "ui/TextFold.h"
#include "ui/Validators.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace ui {

namespace {
const char* kIndexProperty = "gridCell";
} // namespace

// F4 counts unless Alt or Ctrl is held, which leaves Alt+F4 to the window system; Shift+F4 still
// counts. The other key is Alt+Down.
bool GridDelegate::isButtonKey(const QKeyEvent* k)
{
    return (k->key() == Qt::Key_F4 && !(k->modifiers() & (Qt::AltModifier | Qt::ControlModifier)))
        || (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier));
}

// The index may belong to the data model itself or to the row-order model over it; the column
// number is used unchanged in both cases. Null means another model, an invalid index or a column
// out of range, so callers test the result before using it.
GridColumn* GridDelegate::columnOf(const QModelIndex& index)
{
    const auto* m = qobject_cast<const DataSetModel*>(index.model());
    if (!m)
        if (const auto* rows = qobject_cast<const RowOrderModel*>(index.model()))
            m = rows->dataModel();
    if (!m || index.column() < 0 || index.column() >= m->columnCount())
        return nullptr;
    return m->column(index.column());
}

QRect GridDelegate::buttonRect(const QRect& cell)
{
    // QRect::right() is the last pixel inside, hence the + 1. For a cell from 0 to 99 and a button
    // 20 wide, the strip would start at 80 and end at 99.
    return QRect(cell.right() - kButtonWidth + 1, cell.top(), kButtonWidth, cell.height());
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A row's own colour (a mark) wins over the odd rows' style.
    const bool ownBackground = option->backgroundBrush.style() != Qt::NoBrush;
    // Rows count from 0, so the second row shown is the first odd one. Its text colour applies
    // even where the row keeps a background of its own.
    if (index.row() % 2 == 1 && m_odd.isSet()) {
        if (m_odd.background.style() != Qt::NoBrush && !ownBackground)
            option->backgroundBrush = m_odd.background;
        if (m_odd.textColor.isValid())
            option->palette.setColor(QPalette::Text, m_odd.textColor);
    }
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridColumn* c = columnOf(index);
    if (!c || c->editor() != GridColumn::Editor::Button) {
        // paintMatch() draws either the whole cell or nothing, so the ordinary painting runs only
        // when it answers false.
        if (!paintMatch(painter, option, index))
            QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's text beside its button; the button is shown in every row.
    QStyleOptionViewItem text = option;
    text.rect.setRight(buttonRect(option.rect).left() - 1);
    QStyledItemDelegate::paint(painter, text, index);
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    // The strip under the button keeps the row's background.
    QStyleOptionViewItem strip = option;
    initStyleOption(&strip, index);
    strip.rect = buttonRect(option.rect);
    // initStyleOption() has just filled in the cell's text, which would otherwise be drawn a
    // second time under the button.
    strip.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &strip, painter, w);
    QStyleOptionButton button;
    // One pixel is left free on each side, where the strip's background shows around the button.
    button.rect = buttonRect(option.rect).adjusted(1, 1, -1, -1);
    button.state = QStyle::State_Raised | (option.state & QStyle::State_Enabled);
    button.icon = c->buttonGlyph();
    button.iconSize = QSize(16, 16);
    button.palette = option.palette;
    style->drawControl(QStyle::CE_PushButton, &button, painter, w);
}

// Each return of false comes before anything is drawn, so that paint() can still draw the cell in
// the usual way. This happens without a row-order model, without a filter, or when the cell's text
// holds no match.
bool GridDelegate::paintMatch(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* rows = qobject_cast<const RowOrderModel*>(index.model());
    if (!rows || !rows->filtering())
        return false;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The search runs on the text as displayed, because at and length are used below to cut and
    // measure that same text.
    const auto [at, length] = findFolded(opt.text, rows->foldedFilter());
    if (at < 0)
        return false;
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    // The cell without its text, then a mark behind the match, then the text.
    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
    // Qt's common style insets item text by this same margin, so a highlighted cell's text does
    // not shift against its neighbours.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    textRect.adjust(margin, 0, -margin, 0);
    const QString text = opt.text;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    const QFontMetrics fm(opt.font);
    const QString shown = fm.elidedText(text, opt.textElideMode, textRect.width());
    const int width = fm.horizontalAdvance(shown);
    // For right-aligned text, a right() of 99 and a width of 30 give a left of 70, so the text
    // covers 70 to 99.
    const int left = (opt.displayAlignment & Qt::AlignRight) ? textRect.right() + 1 - width : textRect.left();
    // Once the text has been elided, the match's position no longer fits what is shown, so the
    // text is drawn without a mark.
    if (shown == text) {
        const int x = left + fm.horizontalAdvance(text.left(at));
        const int markWidth = fm.horizontalAdvance(text.mid(at, length));
        const QRect mark(x, textRect.top() + 1, markWidth, textRect.height() - 2);
        painter->fillRect(mark.intersected(textRect), QColor(255, 214, 0, 200));
    }
    const bool selected = opt.state & QStyle::State_Selected;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(QPalette::Normal, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textRect, int(opt.displayAlignment) | Qt::TextSingleLine, shown);
    painter->restore();
    return true;
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridColumn* c = columnOf(index);
    // A column without a field gets Qt's own editor, which has no index property, so eventFilter()
    // finds no column for it.
    if (!c || !c->field())
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    // A persistent index follows its cell when rows are inserted, removed or moved while the
    // editor is open.
    edit->setProperty(kIndexProperty, QVariant::fromValue(QPersistentModelIndex(index)));
    const ds::Field* f = c->field();
    // A button column is numeric only if its field is an integer; a Number column is numeric
    // whatever its field's type.
    const bool number = c->editor() == GridColumn::Editor::Number
        || (c->editor() == GridColumn::Editor::Button && f->dataType() == ds::FieldType::Integer);
    if (number) {
        auto* rule = new WholeNumberValidator(*f, edit);
        edit->setValidator(rule);
        tellRefusedNumbers(edit, rule);
    } else if (f->dataType() == ds::FieldType::String) {
        edit->setValidator(new TextValidator(edit));
        if (f->size() > 0)
            limitLength(edit, f->size());
    }
    edit->setAlignment(Qt::AlignVCenter | (c->alignRight() ? Qt::AlignRight : Qt::AlignLeft));
    // The cast is needed because createEditor() is const, while connect() takes a receiver that is
    // not.
    connect(edit, &QLineEdit::textEdited, const_cast<GridDelegate*>(this), &GridDelegate::editorEdited);
    return edit;
}

// Gives the value setModelData() would store for a numeric editor, and the plain text for other
// line edits. An editor that is not a line edit gives a null string.
QString GridDelegate::fieldText(const QWidget* editor)
{
    const auto* edit = qobject_cast<const QLineEdit*>(editor);
    if (!edit)
        return QString();
    const auto* number = qobject_cast<const WholeNumberValidator*>(edit->validator());
    return number ? number->fieldText(edit->text()) : edit->text();
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const auto* edit = qobject_cast<QLineEdit*>(editor);
    const auto* number = edit ? qobject_cast<const WholeNumberValidator*>(edit->validator()) : nullptr;
    if (number) {
        // As the single-record editor writes it: a key "007" is 7, a tag "007" stays "007".
        model->setData(index, number->fieldText(edit->text()), Qt::EditRole);
        return;
    }
    // For a line edit the base class passes on its text, unchanged.
    QStyledItemDelegate::setModelData(editor, model, index);
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The base class places the editor over the cell first; only then can its right edge be pulled
    // back.
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    const GridColumn* c = columnOf(index);
    if (c && c->editor() == GridColumn::Editor::Button) {
        // The painted button stays visible and pressable beside the editor.
        QRect r = editor->geometry();
        r.setRight(buttonRect(option.rect).left() - 1);
        editor->setGeometry(r);
    }
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    const GridColumn* c = columnOf(index);
    if (c && c->editor() == GridColumn::Editor::Button) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            // The mouse position and option.rect are both in the viewport's coordinates, so they
            // compare directly. Returning true afterwards keeps the release from the base class.
            if (me->button() == Qt::LeftButton && buttonRect(option.rect).contains(me->position().toPoint())) {
                emit buttonPressed(index);
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (buttonRect(option.rect).contains(me->position().toPoint()))
                return true;   // a quick second press is not an edit of the cell
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool GridDelegate::eventFilter(QObject* editor, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // An editor without the property gives an invalid index, for which columnOf() answers
        // null, and the button test is then false.
        const auto index = editor->property(kIndexProperty).value<QPersistentModelIndex>();
        const GridColumn* c = columnOf(index);
        if (c && c->editor() == GridColumn::Editor::Button && isButtonKey(k)) {
            emit buttonPressed(index);
            return true;
        }
        // Ctrl+Tab leaves the grid from an open editor too: the value is kept, the view
        // moves the focus on.
        const bool ctrlTab = (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (k->modifiers() & Qt::ControlModifier);
        // A view creates its editors as children of its viewport, so the view is the editor's
        // grandparent.
        QWidget* view = editor->parent() ? qobject_cast<QWidget*>(editor->parent()->parent()) : nullptr;
        if (ctrlTab && view) {
            auto* w = static_cast<QWidget*>(editor);
            // The commit must come before the close, since closing lets the view dispose of the
            // editor whose value is still to be read. NoHint keeps the view from opening the next
            // cell's editor, as a plain Tab would.
            emit commitData(w);
            emit closeEditor(w, NoHint);
            // The view receives a new event, because the original is still being delivered to the
            // editor; returning true then ends that delivery.
            QKeyEvent copy(k->type(), k->key(), k->modifiers());
            QCoreApplication::sendEvent(view, &copy);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

} // namespace ui
