// How a data grid paints and edits its cells: the odd-row style, the editor each column
// asks for (text, whole number, a typed value with a button), and the column button that
// is painted in every row and pressed with the mouse or with F4 / Alt+Down.
#pragma once

#include <QBrush>
#include <QColor>
#include <QStyledItemDelegate>

class QKeyEvent;

namespace ui {

class GridColumn;

// A row style: the background and the text colour of the rows it applies to.
struct GridStyle {
    QBrush background;
    QColor textColor;
    bool isSet() const { return background.style() != Qt::NoBrush || textColor.isValid(); }
};

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    // Applies to the rows whose zero-based index is odd.
    void setOddRowStyle(const GridStyle& s) { m_odd = s; }

    static constexpr int kButtonWidth = 20;
    // The button's place inside a cell of a button column.
    static QRect buttonRect(const QRect& cell);
    static GridColumn* columnOf(const QModelIndex& index);
    // F4 or Alt+Down: the key that presses a cell's button.
    static bool isButtonKey(const QKeyEvent* k);
    // What an open editor of this delegate would hand to its field.
    static QString fieldText(const QWidget* editor);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    // The button of a cell was pressed (from the painted button or the open editor).
    void buttonPressed(const QModelIndex& index);
    // The operator changed the text of an open editor.
    void editorEdited();

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    // A cell that holds the find text of its grid, with the match marked; false when the
    // cell has no match to mark.
    bool paintMatch(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    GridStyle m_odd;
};

} // namespace ui
