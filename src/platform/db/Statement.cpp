/*
 * Wraps one prepared statement around two raw message buffers, one for the parameters and one for
 * a row. The constructor fixes their layout from the metadata; bind() writes values at the
 * described offsets, and open(), execute() or fetchSingleton() sends that buffer with the
 * transaction it is given. Results land in the row buffer, where the column accessors decode them,
 * so a value read in place lasts only until the next fetch or execution. Library calls run inside
 * fb::guard, and their failures surface as DbError.
 */
#include "db/Statement.h"
#include "db/DbError.h"
#include "db/Transaction.h"

#include <cstring>
#include <stdexcept>

using namespace Firebird;

namespace db {

namespace {
constexpr unsigned kDialect = 3;
constexpr unsigned kUtf8 = 4;          // Firebird's id of the UTF8 character set
constexpr unsigned kTextParamBytes = 32000;

// A scaled number counts as Other: a NUMERIC(9,2) arrives as SQL_LONG with scale -2, and
// asString() refuses it rather than print 12.34 as 1234.
ColumnType kindOf(unsigned type, int scale)
{
    switch (type) {
    case SQL_SHORT:
    case SQL_LONG:
        return scale == 0 ? ColumnType::Integer : ColumnType::Other;
    case SQL_INT64:
        return scale == 0 ? ColumnType::BigInt : ColumnType::Other;
    case SQL_TEXT:
    case SQL_VARYING:
        return ColumnType::Text;
    default:
        return ColumnType::Other;
    }
}
} // namespace

// Offsets hold only for messages laid out by this very metadata, so the result must be paired with
// a buffer of its getMessageLength().
std::vector<Statement::Column> Statement::describe(IMessageMetadata* meta)
{
    return fb::guard([&](fb::Status& st) {
        std::vector<Column> cols(meta->getCount(&st));
        for (unsigned i = 0; i < cols.size(); ++i) {
            Column& c = cols[i];
            const char* alias = meta->getAlias(&st, i);
            c.name = QString::fromUtf8(alias && *alias ? alias : meta->getField(&st, i));
            // The lowest bit of the type only says whether nulls are allowed; without it, 449 and
            // 448 are both SQL_VARYING.
            c.type = meta->getType(&st, i) & ~1u;
            c.scale = meta->getScale(&st, i);
            c.length = meta->getLength(&st, i);
            c.offset = meta->getOffset(&st, i);
            c.nullOffset = meta->getNullOffset(&st, i);
            c.kind = kindOf(c.type, c.scale);
        }
        return cols;
    });
}

Statement::Statement(IAttachment* att, ITransaction* tra, const QString& sql)
    : m_sql(sql)
{
    fb::guard([&](fb::Status& st) {
        const QByteArray text = sql.toUtf8();
        m_stmt.reset(att->prepare(&st, tra, 0, text.constData(), kDialect,
                                  IStatement::PREPARE_PREFETCH_METADATA));
        m_isSelect = m_stmt->getType(&st) == isc_info_sql_stmt_select
                  || m_stmt->getType(&st) == isc_info_sql_stmt_select_for_upd;

        // Parameters travel as 64-bit integers or as UTF8 text of generous length, so the
        // server itself converts them and reports a value too long for its column.
        fb::Ref<IMessageMetadata> declared(m_stmt->getInputMetadata(&st));
        const unsigned n = declared->getCount(&st);
        fb::Ref<IMetadataBuilder> builder(declared->getBuilder(&st));
        for (unsigned i = 0; i < n; ++i) {
            // A date parameter, for one, is Other and keeps its declared type, so bind() can set
            // it to null but throws on a value.
            const unsigned type = declared->getType(&st, i) & ~1u;
            const int scale = declared->getScale(&st, i);
            if (kindOf(type, scale) == ColumnType::Text) {
                builder->setType(&st, i, SQL_VARYING);
                builder->setCharSet(&st, i, kUtf8);
                builder->setLength(&st, i, kTextParamBytes);
            } else if (kindOf(type, scale) != ColumnType::Other) {
                builder->setType(&st, i, SQL_INT64);
                builder->setScale(&st, i, 0);
                builder->setLength(&st, i, sizeof(qint64));
            }
        }
        // Described after the builder is done, because widening the types moves the offsets: a
        // 4-byte integer now takes 8.
        m_inMeta.reset(builder->getMetadata(&st));
        m_in = describe(m_inMeta.get());
        m_inBuf.assign(m_inMeta->getMessageLength(&st), 0);

        m_outMeta.reset(m_stmt->getOutputMetadata(&st));
        m_out = describe(m_outMeta.get());
        m_outBuf.assign(m_outMeta->getMessageLength(&st), 0);
    });
}

namespace {

// Column names are nearly always ASCII: compare those without Unicode case folding.
bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        // Setting 0x20 lowers a letter ('A' 0x41 to 'a' 0x61). The range test keeps other pairs
        // apart, such as '@' 0x40 and '`' 0x60, which differ in that bit alone.
        if ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z')
            return false;
    }
    return true;
}

} // namespace

int Statement::columnIndex(QStringView name) const
{
    for (int i = 0; i < int(m_out.size()); ++i)
        if (sameName(m_out[i].name, name))
            return i;
    return -1;
}

// Fills the parameter buffer, which keeps its contents between executions, so one bind() can serve
// repeated runs. A throw halfway leaves the earlier parameters already overwritten.
void Statement::bind(const std::vector<Value>& params)
{
    if (params.size() != m_in.size())
        throw DbError(QStringLiteral("O comando espera %1 parâmetro(s), recebeu %2.")
                          .arg(m_in.size()).arg(params.size()).toStdString());
    for (size_t i = 0; i < params.size(); ++i) {
        const Column& c = m_in[i];
        short& null = *reinterpret_cast<short*>(m_inBuf.data() + c.nullOffset);
        unsigned char* data = m_inBuf.data() + c.offset;
        const Value& v = params[i];
        null = std::holds_alternative<std::monostate>(v) ? -1 : 0;
        if (null)
            continue;
        if (c.type == SQL_VARYING) {
            const QByteArray bytes = std::holds_alternative<QString>(v)
                ? std::get<QString>(v).toUtf8()
                : QByteArray::number(std::get<qint64>(v));
            // The limit counts UTF8 bytes, not characters: 16001 letters "é" need 32002 bytes and
            // fail against 32000. A length that passes also fits the 16-bit prefix below.
            if (unsigned(bytes.size()) > c.length)
                throw DbError("arithmetic exception, numeric overflow, or string truncation");
            const unsigned short len = static_cast<unsigned short>(bytes.size());
            std::memcpy(data, &len, sizeof len);
            std::memcpy(data + sizeof len, bytes.constData(), len);
        } else if (c.type == SQL_INT64) {
            qint64 n = 0;
            if (std::holds_alternative<qint64>(v)) {
                n = std::get<qint64>(v);
            } else {
                bool ok = false;
                n = std::get<QString>(v).trimmed().toLongLong(&ok);
                if (!ok)
                    throw DbError("conversion error from string \"" + std::get<QString>(v).toStdString() + "\"");
            }
            std::memcpy(data, &n, sizeof n);
        } else {
            throw DbError("unsupported parameter type");
        }
    }
}

Cursor Statement::open(Transaction& tx)
{
    if (m_cursorOpen)
        throw std::logic_error(("Erro de programação: o comando já tem um cursor aberto; feche-o antes "
                                "de abrir outro sobre o mesmo texto: " + m_sql).toStdString());
    IResultSet* rs = fb::guard([&](fb::Status& st) {
        return m_stmt->openCursor(&st, tx.raw(), m_inMeta.get(), m_inBuf.data(), m_outMeta.get(), 0);
    });
    // Set only after openCursor has succeeded, so a failed open leaves the statement free for
    // another try.
    m_cursorOpen = true;
    return Cursor(this, rs);
}

// A statement without output columns has an empty row buffer, and null is passed for it; a
// RETURNING clause would fill the buffer.
unsigned long long Statement::execute(Transaction& tx)
{
    return fb::guard([&](fb::Status& st) {
        m_stmt->execute(&st, tx.raw(), m_inMeta.get(), m_inBuf.data(), m_outMeta.get(),
                        m_outBuf.empty() ? nullptr : m_outBuf.data());
        return static_cast<unsigned long long>(m_stmt->getAffectedRecords(&st));
    });
}

void Statement::executeUncounted(Transaction& tx)
{
    fb::guard([&](fb::Status& st) {
        m_stmt->execute(&st, tx.raw(), m_inMeta.get(), m_inBuf.data(), m_outMeta.get(),
                        m_outBuf.empty() ? nullptr : m_outBuf.data());
    });
}

// The engine reports both odd outcomes as errors. End of stream becomes false; a second row sets
// m_manyRows for the life of the statement, so SqlQuery::open() goes straight to a cursor next
// time.
bool Statement::fetchSingleton(Transaction& tx)
{
    if (m_cursorOpen)
        throw std::logic_error(("Erro de programação: o comando já tem um cursor aberto: " + m_sql).toStdString());
    try {
        fb::guard([&](fb::Status& st) {
            m_stmt->execute(&st, tx.raw(), m_inMeta.get(), m_inBuf.data(), m_outMeta.get(), m_outBuf.data());
        });
        return true;
    } catch (const DbError& e) {
        if (e.code() == isc_stream_eof)
            return false;
        if (e.code() == isc_sing_select_err)
            m_manyRows = true;
        throw;
    }
}

// Null reads as 0, so only isNull() tells the two apart. Numbers are copied out with memcpy, which
// needs no alignment of the offset.
qint64 Statement::asInt64(int c) const
{
    const Column& col = m_out[c];
    if (isNull(c))
        return 0;
    const unsigned char* p = m_outBuf.data() + col.offset;
    switch (col.type) {
    case SQL_SHORT: { short v; std::memcpy(&v, p, sizeof v); return v; }
    case SQL_LONG: { ISC_LONG v; std::memcpy(&v, p, sizeof v); return v; }
    case SQL_INT64: { ISC_INT64 v; std::memcpy(&v, p, sizeof v); return v; }
    case SQL_TEXT:
    case SQL_VARYING: {
        bool ok = false;
        const qint64 v = QString::fromUtf8(utf8(c)).trimmed().toLongLong(&ok);
        if (!ok)
            throw DbError("conversion error from string \"" + std::string(utf8(c)) + "\"");
        return v;
    }
    default:
        throw DbError("unsupported column type");
    }
}

// The view points into the row buffer and must be copied before the next fetch. Null and non-text
// columns both give an empty view.
std::string_view Statement::utf8(int c) const
{
    const Column& col = m_out[c];
    if (isNull(c))
        return {};
    const char* p = reinterpret_cast<const char*>(m_outBuf.data() + col.offset);
    if (col.type == SQL_VARYING) {
        unsigned short len;
        std::memcpy(&len, p, sizeof len);
        return std::string_view(p + sizeof len, len);
    }
    if (col.type == SQL_TEXT) {
        std::string_view s(p, col.length);
        // CHAR values come padded to their full length, so "AB   " gives "AB"; blanks that were
        // stored at the end go too.
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        return s;
    }
    return {};
}

QString Statement::asString(int c) const
{
    if (isNull(c))
        return QString();
    switch (m_out[c].kind) {
    case ColumnType::Text: {
        const std::string_view s = utf8(c);
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    case ColumnType::Integer:
    case ColumnType::BigInt:
        return QString::number(asInt64(c));
    default:
        throw DbError("unsupported column type");
    }
}

bool Cursor::fetch()
{
    if (!m_rs)
        return false;
    const int r = fb::guard([&](fb::Status& st) { return m_rs->fetchNext(&st, m_st->m_outBuf.data()); });
    return r == IStatus::RESULT_OK;
}

Cursor::~Cursor()
{
    // After close() the flag may already belong to a newer cursor, so only one still holding its
    // result set may clear it.
    if (m_rs)
        m_st->m_cursorOpen = false;   // the result set goes with its reference
}

void Cursor::close()
{
    if (!m_rs)
        return;
    fb::guard([&](fb::Status& st) { m_rs->close(&st); });
    // A successful close has already released the result set, so the reference is dropped without
    // a second release. When the close throws, the reference stays and the destructor resets the
    // flag.
    m_rs.forget();
    m_st->m_cursorOpen = false;
}

} // namespace db
