/*
 * Turns dataset rows into draft texts and puts such texts back into rows. For a batch, the
 * TypedRows constructor copies the cells and the pending texts, and any() and toJson() then work
 * through read() on that copy alone. For one edited row, currentRow() and postedRow() list texts
 * in the order of `fields`; putRow() assigns by position, so it needs the same order.
 */
#include "data/DraftRows.h"
#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

namespace drafts {

namespace {
QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// A JSON string of UTF-8 text: quotes, backslashes and control characters escaped.
void appendJsonString(QByteArray& out, std::string_view s)
{
    out += '"';
    size_t from = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Plain bytes are only passed over here and copied as one run at the next escape or at the
        // end. Bytes from 0x80 up count as plain, which keeps UTF-8 sequences whole.
        if (c != '"' && c != '\\' && c >= 0x20)
            continue;
        out.append(s.data() + from, qsizetype(i - from));
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, c == '"' || c == '\\' ? "\\%c" : "\\u%04x", c);
        out += escaped;
        from = i + 1;
    }
    out.append(s.data() + from, qsizetype(s.size() - from));
    out += '"';
}

QString cell(const ds::ClientDataSet& d, int row, const ds::Field* f, const QList<Pending>& pending)
{
    // A pending text wins over the dataset's value, even when it is empty.
    for (const Pending& p : pending)
        if (p.row == row && p.field == f)
            return p.text;
    return text(d.valueAt(row, f->index()));
}
} // namespace

TypedRows::TypedRows(const ds::ClientDataSet& d, const QList<ds::Field*>& fields, const QList<ds::Field*>& typedWhen,
                     const QList<Pending>& pending)
{
    // An inactive dataset leaves the snapshot empty: any() is then false and toJson() gives [] and
    // 0.
    if (d.Active())
        m_rows = d.snapshot();
    for (const ds::Field* f : fields)
        m_fields.push_back(f->index());
    // Kept as positions within `fields`, not as dataset indexes, because read() tests its own
    // `cells`; a field that is not in `fields` is dropped.
    for (const ds::Field* f : typedWhen)
        if (const qsizetype at = fields.indexOf(const_cast<ds::Field*>(f)); at >= 0)
            m_typedColumns.push_back(int(at));
    for (const Pending& p : pending)
        if (const qsizetype at = fields.indexOf(const_cast<ds::Field*>(p.field)); at >= 0)
            m_pending.push_back({p.row, int(at), p.text.toUtf8()});
}

// The views in `cells` point into the snapshot, the pending texts or `numbers`, so they must be
// used before the next call overwrites `numbers`.
bool TypedRows::read(int row, std::vector<std::string_view>& cells, std::vector<QByteArray>& numbers) const
{
    const auto cellText = [&](size_t column) -> std::string_view {
        for (const Typed& p : m_pending)
            if (p.row == row && size_t(p.column) == column)
                return {p.utf8.constData(), size_t(p.utf8.size())};
        const ds::Cell c = m_rows.cellAt(row, m_fields[column]);
        if (c.kind == ds::Cell::Kind::Integer) {
            // Each column has its own buffer, so a second integer in the row does not overwrite
            // the text of the first.
            QByteArray& number = numbers[column];
            number.setNum(c.integer);
            return {number.constData(), size_t(number.size())};
        }
        // A cell that is neither integer nor text reads as empty, and so cannot make its row
        // typed.
        return c.kind == ds::Cell::Kind::Text ? c.utf8 : std::string_view();
    };
    for (size_t c = 0; c < m_fields.size(); ++c)
        cells[c] = cellText(c);
    return std::any_of(m_typedColumns.begin(), m_typedColumns.end(), [&](int c) { return !cells[size_t(c)].empty(); });
}

bool TypedRows::any() const
{
    std::vector<std::string_view> cells(m_fields.size());
    std::vector<QByteArray> numbers(m_fields.size());
    for (int r = 0; r < m_rows.rowCount(); ++r)
        if (read(r, cells, numbers))
            return true;
    return false;
}

int TypedRows::toJson(QByteArray& json) const
{
    json = "[";
    std::vector<std::string_view> cells(m_fields.size());
    std::vector<QByteArray> numbers(m_fields.size());
    json.reserve(qsizetype(m_rows.rowCount()) * qsizetype(m_fields.size()) * 16);
    int rows = 0;
    for (int r = 0; r < m_rows.rowCount(); ++r) {
        if (!read(r, cells, numbers))
            continue;
        // The comma depends on rows written, not on `r`, so skipped rows leave no gap: with rows 0
        // and 2 typed the text is [[…],[…]] and the answer 2.
        json += rows++ ? ",[" : "[";
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c)
                json += ',';
            appendJsonString(json, cells[c]);
        }
        json += ']';
    }
    json += ']';
    return rows;
}

QStringList currentRow(const ds::ClientDataSet& d, const QList<ds::Field*>& fields, const QList<Pending>& pending)
{
    QStringList texts;
    for (const ds::Field* f : fields)
        texts << cell(d, d.RecNo(), f, pending);
    return texts;
}

QStringList postedRow(const ds::ClientDataSet& d, const QList<ds::Field*>& fields)
{
    QStringList texts;
    for (const ds::Field* f : fields)
        texts << text(d.postedValueAt(d.RecNo(), f->index()));
    return texts;
}

void appendRows(ds::ClientDataSet& d, const QList<ds::Field*>& fields, const QList<QStringList>& rows)
{
    ds::ControlsDisabled quiet(&d);
    // A row may come without its farm: the guard that waits for one before the next row
    // stands aside, as Salvar asks for the missing ones.
    const QScopedValueRollback<std::function<void(ds::ClientDataSet&)>> guardAside(d.BeforeInsert, nullptr);
    for (const QStringList& row : rows) {
        d.Append();
        putRow(fields, row);
        // Each row is posted before the next Append, so putRow() always fills the row just added.
        d.Post();
    }
}

void putRow(const QList<ds::Field*>& fields, const QStringList& texts)
{
    for (int c = 0; c < fields.size() && c < texts.size(); ++c) {
        ds::Field* field = fields[c];
        // Empty over empty is not assigned, but an empty text still clears a field that holds
        // something.
        if (texts[c].isEmpty() && field->asString().isEmpty())
            continue;
        // The rollback restores the field's rule at the end of each pass, also when the assignment
        // throws.
        const QScopedValueRollback<std::function<void(ds::Field&)>> ruleAside(field->onValidate, nullptr);
        field->setAsString(texts[c]);
    }
}

} // namespace drafts
