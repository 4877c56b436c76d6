// The find bar shown above a grid: a text box whose text filters the grid's rows, and a
// button that closes it. Escape in the box, or the button, closes it and clears the find.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace ui {

class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QToolButton* closeButton() const { return m_close; }
    QString text() const;
    // Shows the bar with the focus in its box, the text selected.
    void open();

signals:
    void textChanged(const QString& text);
    void closed();
    // Down in the box: the operator goes to the rows.
    void toRows();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QLineEdit* m_edit;
    QToolButton* m_close;
};

} // namespace ui
