// A data-aware line edit: shows a field of its data source's current row; typing starts
// editing the row (when the source allows it) and what was typed reaches the field when
// the edit loses the focus, when it is disabled, or when the dataset asks for it (before a
// post). Escape while typing brings the field's value back.
#pragma once

#include <QLineEdit>
#include <QPointer>

#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"

namespace ui {

class TextValidator;

class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class CharCase { Normal, Upper };

    explicit DBEdit(QWidget* parent = nullptr);

    void setDataSource(ds::DataSource* source);
    ds::DataSource* dataSource() const { return m_source; }
    void setDataField(const QString& fieldName);
    ds::Field* field() const { return m_field; }

    void setCharCase(CharCase c);

    // Text typed and not yet handed to the field.
    bool isModified() const { return m_dirty; }
    // What was typed, as the field would receive it when handed over.
    QString typedText() const { return fieldText(text()); }
    // Hands what was typed to the field now; a refusal (Abort) leaves as an exception.
    void updateRecord();

signals:
    // The operator changed the content (typing, pasting, deleting); not sent when the
    // data binding shows another value.
    void edited();

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

    // The field's value as shown, and the text written to the field for what is shown.
    virtual QString displayText(ds::Field& f) const;
    virtual QString fieldText(const QString& shown) const { return shown; }
    // Called when the field is bound: size limits and input rules.
    virtual void fieldBound(ds::Field& f);

private:
    void bind();
    void refresh();
    void onTextEdited();
    void handOver();
    TextValidator* textValidator();

    QPointer<ds::DataSource> m_source;
    QPointer<ds::ClientDataSet> m_bound;
    QString m_fieldName;
    ds::Field* m_field = nullptr;
    CharCase m_charCase = CharCase::Normal;
    TextValidator* m_textValidator = nullptr;
    bool m_dirty = false;
    bool m_startingEdit = false;
};

} // namespace ui
