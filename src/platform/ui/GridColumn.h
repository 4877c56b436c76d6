// A grid column bound to a field of the grid's dataset: its caption (the field's display
// label unless set), whether the operator may edit it, and the editor its cells use.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

namespace ds { class Field; }

namespace ui {

class GridColumn : public QObject {
    Q_OBJECT
public:
    enum class Editor {
        Text,     // a line edit, at most the field's size
        Number,   // a whole number, no decimals, no currency symbol
        Button,   // a typed value and a button that runs the column's buttonClicked
    };

    GridColumn(QString fieldName, QObject* parent) : QObject(parent), m_fieldName(std::move(fieldName))
    {
        setObjectName(m_fieldName);
    }

    const QString& fieldName() const { return m_fieldName; }
    ds::Field* field() const { return m_field; }
    void setField(ds::Field* f) { m_field = f; }

    QString caption() const;
    void setCaption(const QString& c) { m_caption = c; }

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

    Editor editor() const { return m_editor; }
    void setEditor(Editor e) { m_editor = e; }

    const QIcon& buttonGlyph() const { return m_glyph; }
    void setButtonGlyph(const QIcon& icon) { m_glyph = icon; }

    // Right-aligned: numbers, and whatever an editor shows as a number.
    bool alignRight() const;

signals:
    // The cell's button was pressed (index of the button; a column has one, index 0).
    void buttonClicked(int buttonIndex);

private:
    QString m_fieldName;
    ds::Field* m_field = nullptr;
    QString m_caption;
    bool m_readOnly = false;
    Editor m_editor = Editor::Text;
    QIcon m_glyph;
};

} // namespace ui
