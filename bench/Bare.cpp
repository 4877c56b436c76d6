/*
 * Runs fixed Firebird work, such as scans, key lookups, inserts and updates, by calling the object
 * API directly on one attachment. The constructor opens that attachment, and the methods share it
 * together with one status wrapper, so an object serves one caller at a time. Each operation
 * follows the same path: start a transaction, prepare once, read the message offsets from the
 * metadata, then fill and reuse raw byte buffers for each row. The wrapper turns API errors into
 * exceptions, so results are not tested for failure, and an exception skips the commit.
 */
#include "Bare.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace Firebird;

namespace bench {

// Builds the parameter block first, since the attach call takes it as a finished buffer. A failed
// attach throws, so a constructed object has a live attachment.
Bare::Bare(const QString& database, const QString& user, const QString& password)
    : m_master(fb_get_master_interface()), m_st(m_master->getStatus())
{
    IXpbBuilder* dpb = m_master->getUtilInterface()->getXpbBuilder(&m_st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&m_st, isc_dpb_user_name, user.toUtf8().constData());
    // An empty password is left out of the block altogether instead of being sent as an empty
    // string.
    if (!password.isEmpty())
        dpb->insertString(&m_st, isc_dpb_password, password.toUtf8().constData());
    // Text travels as UTF-8 in both directions. The SQL is encoded with toUtf8() and farmNames()
    // hands the bytes on undecoded, so another character set here would break both.
    dpb->insertString(&m_st, isc_dpb_lc_ctype, "UTF8");
    // A name that starts with a slash is a plain local path, so the engine is loaded into this
    // process. Any other form, such as host:path, keeps the configured providers and can go
    // through a server.
    if (database.startsWith(QLatin1Char('/')))
        dpb->insertString(&m_st, isc_dpb_config, "Providers=Engine12");
    IProvider* prov = m_master->getDispatcher();
    m_att = prov->attachDatabase(&m_st, database.toUtf8().constData(), dpb->getBufferLength(&m_st), dpb->getBuffer(&m_st));
    prov->release();
    dpb->dispose();
}

Bare::~Bare()
{
    // A successful detach also releases the interface, as do close() on a cursor, free() on a
    // statement and commit() on a transaction. That is why only metadata objects get an explicit
    // release() in the methods below.
    if (m_att)
        m_att->detach(&m_st);
    m_st.dispose();
}

// The caller owns the transaction and has to commit it. Read committed with record versions lets a
// reader take the last committed version of a row without stopping at another transaction's
// pending change, and wait makes a conflicting writer queue instead of failing at once.
ITransaction* Bare::startTx(bool readOnly)
{
    IXpbBuilder* tpb = m_master->getUtilInterface()->getXpbBuilder(&m_st, IXpbBuilder::TPB, nullptr, 0);
    tpb->insertTag(&m_st, isc_tpb_read_committed);
    tpb->insertTag(&m_st, isc_tpb_rec_version);
    tpb->insertTag(&m_st, isc_tpb_wait);
    tpb->insertTag(&m_st, readOnly ? isc_tpb_read : isc_tpb_write);
    ITransaction* tra = m_att->startTransaction(&m_st, tpb->getBufferLength(&m_st), tpb->getBuffer(&m_st));
    tpb->dispose();
    return tra;
}

// Every fetched row overwrites the same buffer. The sum makes the loop look at the fetched values,
// and it is a checksum only: different rows can give the same number.
long long Bare::selectAll(const QString& sql, long long maxRows)
{
    ITransaction* tra = startTx(true);
    IStatement* stmt = m_att->prepare(&m_st, tra, 0, sql.toUtf8().constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* meta = stmt->getOutputMetadata(&m_st);
    const unsigned n = meta->getCount(&m_st);
    std::vector<unsigned> type(n), off(n), nullOff(n);
    for (unsigned i = 0; i < n; ++i) {
        // The low bit of an SQL type code is the nullable flag. Clearing it lets a single
        // comparison below match both forms, for example 497 and 496 for SQL_LONG.
        type[i] = meta->getType(&m_st, i) & ~1u;
        off[i] = meta->getOffset(&m_st, i);
        nullOff[i] = meta->getNullOffset(&m_st, i);
    }
    std::vector<unsigned char> buf(meta->getMessageLength(&m_st));
    IResultSet* rs = stmt->openCursor(&m_st, tra, nullptr, nullptr, meta, 0);
    long long sum = 0;
    long long read = 0;
    // A negative maxRows reads to the end. Otherwise the limit is tested before the fetch: with
    // maxRows 3 the counter passes at 0, 1 and 2 and stops at 3, so no fourth row is requested,
    // and 0 fetches nothing.
    while ((maxRows < 0 || read++ < maxRows) && rs->fetchNext(&m_st, buf.data()) == IStatus::RESULT_OK) {
        for (unsigned i = 0; i < n; ++i) {
            // A non-zero indicator means null. The data bytes of that column then carry no value,
            // so they must not be added.
            if (*reinterpret_cast<short*>(&buf[nullOff[i]]))
                continue;
            // Integers add their value. Columns of types other than the two tested here are
            // fetched but add nothing.
            if (type[i] == SQL_LONG) {
                int v;
                std::memcpy(&v, &buf[off[i]], 4);
                sum += v;
            } else if (type[i] == SQL_VARYING) {
                // A VARCHAR lies in the message as a two-byte length followed by its bytes, with
                // no terminator. "100001" adds its length 6 and its first byte 49, so 55; an empty
                // string adds 0 without reading a byte.
                unsigned short len;
                std::memcpy(&len, &buf[off[i]], 2);
                sum += len + (len ? buf[off[i] + 2] : 0);
            }
        }
    }
    rs->close(&m_st);
    meta->release();
    stmt->free(&m_st);
    tra->commit(&m_st);
    return sum;
}

namespace {
struct KeyMessage {
    ISC_LONG key;
    short keyNull;
};
}

// With n 5 and farms 3 the keys are 1, 2, 3, 1, 2. farms must not be zero, because it is the
// divisor. The result counts the lookups that found a row, so it equals n when all those farms
// exist.
long long Bare::farmLookups(int n, int farms)
{
    std::vector<int> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        keys[size_t(i)] = 1 + i % farms;
    return farmsByKeys(keys);
}

// Three statements are prepared once and run for each row, with every value passing through this
// program. batchInsertOnly() does the same insert with the key drawn inside the statement.
void Bare::batchInsert(int n, int farms)
{
    ITransaction* tra = startTx(false);
    IStatement* gen = m_att->prepare(&m_st, tra, 0, "select gen_id(gen_animal, 1) as newcodigo from RDB$DATABASE", 3, IStatement::PREPARE_PREFETCH_METADATA);
    IStatement* farm = m_att->prepare(&m_st, tra, 0, "select * from fazenda where id = ?", 3, IStatement::PREPARE_PREFETCH_METADATA);
    IStatement* ins = m_att->prepare(&m_st, tra, 0, "insert into animal (id, tag, fazenda) values (?, ?, ?)", 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* genOut = gen->getOutputMetadata(&m_st);
    IMessageMetadata* farmIn = farm->getInputMetadata(&m_st);
    IMessageMetadata* farmOut = farm->getOutputMetadata(&m_st);
    IMessageMetadata* insIn = ins->getInputMetadata(&m_st);
    std::vector<unsigned char> genBuf(genOut->getMessageLength(&m_st)), farmInBuf(farmIn->getMessageLength(&m_st)),
        farmOutBuf(farmOut->getMessageLength(&m_st)), insBuf(insIn->getMessageLength(&m_st));
    for (int i = 0; i < n; ++i) {
        IResultSet* rs = gen->openCursor(&m_st, tra, nullptr, nullptr, genOut, 0);
        rs->fetchNext(&m_st, genBuf.data());
        rs->close(&m_st);
        // The generator's value arrives as 64 bits while the id parameter is filled as 32, so the
        // key is narrowed and has to stay within the 32-bit range.
        ISC_INT64 key64;
        std::memcpy(&key64, &genBuf[genOut->getOffset(&m_st, 0)], sizeof key64);
        const ISC_LONG id = ISC_LONG(key64);

        const ISC_LONG farmKey = 1 + i % farms;
        std::memcpy(&farmInBuf[farmIn->getOffset(&m_st, 0)], &farmKey, sizeof farmKey);
        *reinterpret_cast<short*>(&farmInBuf[farmIn->getNullOffset(&m_st, 0)]) = 0;
        rs = farm->openCursor(&m_st, tra, farmIn, farmInBuf.data(), farmOut, 0);
        // The farm's row is fetched for the work of reading it. Its contents are not used, and the
        // insert takes farmKey directly.
        rs->fetchNext(&m_st, farmOutBuf.data());
        rs->close(&m_st);

        std::memcpy(&insBuf[insIn->getOffset(&m_st, 0)], &id, sizeof id);
        *reinterpret_cast<short*>(&insBuf[insIn->getNullOffset(&m_st, 0)]) = 0;
        // Numbering starts from the same value on every call, so two calls produce the same tags.
        const QByteArray tag = QByteArray::number(900000000 + i);
        const unsigned short len = static_cast<unsigned short>(tag.size());
        // The length goes first and the bytes two places later, which relies on the parameter
        // being described as VARCHAR. The null indicator is cleared as well, since a set one would
        // store null whatever the data says.
        std::memcpy(&insBuf[insIn->getOffset(&m_st, 1)], &len, 2);
        std::memcpy(&insBuf[insIn->getOffset(&m_st, 1) + 2], tag.constData(), len);
        *reinterpret_cast<short*>(&insBuf[insIn->getNullOffset(&m_st, 1)]) = 0;
        std::memcpy(&insBuf[insIn->getOffset(&m_st, 2)], &farmKey, sizeof farmKey);
        *reinterpret_cast<short*>(&insBuf[insIn->getNullOffset(&m_st, 2)]) = 0;
        ins->execute(&m_st, tra, insIn, insBuf.data(), nullptr, nullptr);
    }
    for (IMessageMetadata* m : {genOut, farmIn, farmOut, insIn})
        m->release();
    gen->free(&m_st);
    farm->free(&m_st);
    ins->free(&m_st);
    tra->commit(&m_st);
}

// The count runs in a transaction that is committed before selectAll() starts its own, so the two
// reads do not share one. The answer is the count plus the checksum of the rows; a negative `rows`
// would read the whole select.
long long Bare::countThenFirst(const QString& countSql, const QString& sql, int rows)
{
    ITransaction* tra = startTx(true);
    IStatement* count = m_att->prepare(&m_st, tra, 0, countSql.toUtf8().constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* countOut = count->getOutputMetadata(&m_st);
    std::vector<unsigned char> countBuf(countOut->getMessageLength(&m_st));
    IResultSet* rs = count->openCursor(&m_st, tra, nullptr, nullptr, countOut, 0);
    rs->fetchNext(&m_st, countBuf.data());
    rs->close(&m_st);
    // The first column is copied as eight bytes, so countSql has to yield a 64-bit value there, as
    // count(*) does in dialect 3.
    ISC_INT64 total = 0;
    std::memcpy(&total, &countBuf[countOut->getOffset(&m_st, 0)], sizeof total);
    countOut->release();
    count->free(&m_st);
    tra->commit(&m_st);
    return total + selectAll(sql, rows);
}

// The key never reaches this program, so each row costs a single execute. Parameter 0 is therefore
// the tag and 1 the farm: firstTag 50, n 3 and farms 2 store tags 50, 51, 52 under farms 1, 2, 1.
void Bare::batchInsertOnly(int n, int farms, long long firstTag)
{
    ITransaction* tra = startTx(false);
    IStatement* ins = m_att->prepare(&m_st, tra, 0, "insert into animal (id, tag, fazenda) values (gen_id(gen_animal, 1), ?, ?)", 3,
                                     IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* insIn = ins->getInputMetadata(&m_st);
    std::vector<unsigned char> insBuf(insIn->getMessageLength(&m_st));
    for (int i = 0; i < n; ++i) {
        const ISC_LONG farmKey = 1 + i % farms;
        const QByteArray tag = QByteArray::number(firstTag + i);
        const unsigned short len = static_cast<unsigned short>(tag.size());
        std::memcpy(&insBuf[insIn->getOffset(&m_st, 0)], &len, 2);
        std::memcpy(&insBuf[insIn->getOffset(&m_st, 0) + 2], tag.constData(), len);
        *reinterpret_cast<short*>(&insBuf[insIn->getNullOffset(&m_st, 0)]) = 0;
        std::memcpy(&insBuf[insIn->getOffset(&m_st, 1)], &farmKey, sizeof farmKey);
        *reinterpret_cast<short*>(&insBuf[insIn->getNullOffset(&m_st, 1)]) = 0;
        ins->execute(&m_st, tra, insIn, insBuf.data(), nullptr, nullptr);
    }
    insIn->release();
    ins->free(&m_st);
    tra->commit(&m_st);
}

// Farms with a null name are left out, and the order is whatever the engine returns, since the
// select has no order by.
std::vector<std::pair<int, std::string>> Bare::farmNames()
{
    ITransaction* tra = startTx(true);
    IStatement* stmt = m_att->prepare(&m_st, tra, 0, "select id, nome from fazenda", 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* meta = stmt->getOutputMetadata(&m_st);
    const unsigned idOff = meta->getOffset(&m_st, 0), nameOff = meta->getOffset(&m_st, 1), nameNull = meta->getNullOffset(&m_st, 1);
    std::vector<unsigned char> buf(meta->getMessageLength(&m_st));
    IResultSet* rs = stmt->openCursor(&m_st, tra, nullptr, nullptr, meta, 0);
    std::vector<std::pair<int, std::string>> farms;
    while (rs->fetchNext(&m_st, buf.data()) == IStatus::RESULT_OK) {
        if (*reinterpret_cast<short*>(&buf[nameNull]))
            continue;
        ISC_LONG id;
        std::memcpy(&id, &buf[idOff], sizeof id);
        unsigned short len;
        std::memcpy(&len, &buf[nameOff], 2);
        // The string takes its own copy of the bytes, because the next fetch overwrites the
        // buffer.
        farms.emplace_back(int(id), std::string(reinterpret_cast<const char*>(&buf[nameOff + 2]), len));
    }
    rs->close(&m_st);
    stmt->free(&m_st);
    meta->release();
    tra->commit(&m_st);
    return farms;
}

// Opens one cursor per key on a single prepared statement. A repeated key is looked up and counted
// again, so {1, 1} answers 2 when farm 1 exists.
long long Bare::farmsByKeys(const std::vector<int>& keys)
{
    ITransaction* tra = startTx(true);
    IStatement* stmt = m_att->prepare(&m_st, tra, 0, "select * from fazenda where id = ?", 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* in = stmt->getInputMetadata(&m_st);
    IMessageMetadata* out = stmt->getOutputMetadata(&m_st);
    std::vector<unsigned char> inBuf(in->getMessageLength(&m_st)), outBuf(out->getMessageLength(&m_st));
    const unsigned keyOff = in->getOffset(&m_st, 0), keyNull = in->getNullOffset(&m_st, 0);
    long long found = 0;
    for (const int k : keys) {
        const ISC_LONG key = k;
        std::memcpy(&inBuf[keyOff], &key, sizeof key);
        *reinterpret_cast<short*>(&inBuf[keyNull]) = 0;
        IResultSet* rs = stmt->openCursor(&m_st, tra, in, inBuf.data(), out, 0);
        if (rs->fetchNext(&m_st, outBuf.data()) == IStatus::RESULT_OK)
            ++found;
        // The cursor must be closed before the next turn, as a statement cannot be opened again
        // while its cursor is open.
        rs->close(&m_st);
    }
    in->release();
    out->release();
    stmt->free(&m_st);
    tra->commit(&m_st);
    return found;
}

// Counts the rows returned, not the tags, so two animals with the same tag count as two. An empty
// list skips the loop and answers 0.
long long Bare::tagsStored(const std::vector<QByteArray>& tags)
{
    constexpr size_t chunk = 500;
    // The first placeholder is already in the text and the loop adds 499, so one statement of
    // fixed size serves every chunk.
    std::string sql = "select tag from animal where tag in (?";
    for (size_t i = 1; i < chunk; ++i)
        sql += ", ?";
    sql += ")";
    ITransaction* tra = startTx(true);
    IStatement* stmt = m_att->prepare(&m_st, tra, 0, sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* in = stmt->getInputMetadata(&m_st);
    IMessageMetadata* out = stmt->getOutputMetadata(&m_st);
    std::vector<unsigned char> inBuf(in->getMessageLength(&m_st)), outBuf(out->getMessageLength(&m_st));
    std::vector<unsigned> off(chunk), nullOff(chunk);
    for (unsigned i = 0; i < chunk; ++i) {
        off[i] = in->getOffset(&m_st, i);
        nullOff[i] = in->getNullOffset(&m_st, i);
    }
    long long found = 0;
    for (size_t from = 0; from < tags.size(); from += chunk) {
        for (size_t i = 0; i < chunk; ++i) {
            // The last chunk is filled up by repeating the final tag, since all 500 parameters
            // need a value. With 1,200 tags the third chunk starts at 1000 and from i = 200 on it
            // uses index 1199; a repeat inside the in-list does not return a row twice.
            const QByteArray& tag = tags[std::min(from + i, tags.size() - 1)];
            const unsigned short len = static_cast<unsigned short>(tag.size());
            std::memcpy(&inBuf[off[i]], &len, 2);
            std::memcpy(&inBuf[off[i] + 2], tag.constData(), len);
            *reinterpret_cast<short*>(&inBuf[nullOff[i]]) = 0;
        }
        IResultSet* rs = stmt->openCursor(&m_st, tra, in, inBuf.data(), out, 0);
        while (rs->fetchNext(&m_st, outBuf.data()) == IStatus::RESULT_OK)
            ++found;
        rs->close(&m_st);
    }
    in->release();
    out->release();
    stmt->free(&m_st);
    tra->commit(&m_st);
    return found;
}

// Each farm is committed on its own, so those saved before a failure stay stored. With firstName 7
// and n 3 the names are BASE 7, BASE 8 and BASE 9.
void Bare::farmSaves(int n, int firstName)
{
    ITransaction* prep = startTx(false);
    IStatement* count = m_att->prepare(&m_st, prep, 0, "select count(*) as total from fazenda where (nome = ?)", 3, IStatement::PREPARE_PREFETCH_METADATA);
    IStatement* gen = m_att->prepare(&m_st, prep, 0, "select gen_id(gen_fazenda, 1) as newcodigo from RDB$DATABASE", 3, IStatement::PREPARE_PREFETCH_METADATA);
    IStatement* ins = m_att->prepare(&m_st, prep, 0, "insert into fazenda (id, nome) values (?, ?)", 3, IStatement::PREPARE_PREFETCH_METADATA);
    // Prepared statements belong to the attachment, not to the transaction they were prepared in,
    // so they stay usable in the transactions of the loop.
    prep->commit(&m_st);
    IMessageMetadata* countIn = count->getInputMetadata(&m_st);
    IMessageMetadata* countOut = count->getOutputMetadata(&m_st);
    IMessageMetadata* genOut = gen->getOutputMetadata(&m_st);
    IMessageMetadata* insIn = ins->getInputMetadata(&m_st);
    std::vector<unsigned char> countInBuf(countIn->getMessageLength(&m_st)), countOutBuf(countOut->getMessageLength(&m_st)),
        genBuf(genOut->getMessageLength(&m_st)), insBuf(insIn->getMessageLength(&m_st));
    const auto putText = [&](IMessageMetadata* meta, std::vector<unsigned char>& buf, unsigned i, const QByteArray& text) {
        const unsigned short len = static_cast<unsigned short>(text.size());
        std::memcpy(&buf[meta->getOffset(&m_st, i)], &len, 2);
        std::memcpy(&buf[meta->getOffset(&m_st, i) + 2], text.constData(), len);
        *reinterpret_cast<short*>(&buf[meta->getNullOffset(&m_st, i)]) = 0;
    };
    for (int i = 0; i < n; ++i) {
        ITransaction* tra = startTx(false);
        const QByteArray name = "BASE " + QByteArray::number(firstName + i);
        putText(countIn, countInBuf, 0, name);
        IResultSet* rs = count->openCursor(&m_st, tra, countIn, countInBuf.data(), countOut, 0);
        // The count is fetched but decides nothing: the insert follows whatever its value is.
        rs->fetchNext(&m_st, countOutBuf.data());
        rs->close(&m_st);
        rs = gen->openCursor(&m_st, tra, nullptr, nullptr, genOut, 0);
        rs->fetchNext(&m_st, genBuf.data());
        rs->close(&m_st);
        ISC_INT64 key64;
        std::memcpy(&key64, &genBuf[genOut->getOffset(&m_st, 0)], sizeof key64);
        const ISC_LONG id = ISC_LONG(key64);
        std::memcpy(&insBuf[insIn->getOffset(&m_st, 0)], &id, sizeof id);
        *reinterpret_cast<short*>(&insBuf[insIn->getNullOffset(&m_st, 0)]) = 0;
        putText(insIn, insBuf, 1, name);
        ins->execute(&m_st, tra, insIn, insBuf.data(), nullptr, nullptr);
        tra->commit(&m_st);
    }
    for (IMessageMetadata* m : {countIn, countOut, genOut, insIn})
        m->release();
    count->free(&m_st);
    gen->free(&m_st);
    ins->free(&m_st);
}

// A row is updated only while it still holds the tag and farm given in `rows`. One that was
// changed or deleted meanwhile matches nothing and raises no error, and the others are still
// committed, so the caller sees it only as an answer below rows.size().
long long Bare::moveRows(const std::vector<AnimalRow>& rows, int farm)
{
    ITransaction* tra = startTx(false);
    IStatement* upd = m_att->prepare(&m_st, tra, 0,
                                     "update animal set fazenda = ? where id = ? and tag is not distinct from ? "
                                     "and fazenda is not distinct from ?",
                                     3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* in = upd->getInputMetadata(&m_st);
    std::vector<unsigned char> buf(in->getMessageLength(&m_st));
    const auto setInt = [&](unsigned i, ISC_LONG v) {
        std::memcpy(&buf[in->getOffset(&m_st, i)], &v, sizeof v);
        *reinterpret_cast<short*>(&buf[in->getNullOffset(&m_st, i)]) = 0;
    };
    long long moved = 0;
    for (const AnimalRow& r : rows) {
        // Parameters follow the question marks in the statement: 0 is the new farm, 1 the id, 2
        // the old tag and 3 the old farm.
        setInt(0, farm);
        setInt(1, r.id);
        // An empty tag is sent as an empty string, not as null, so it does not match a row whose
        // stored tag is null.
        const unsigned short len = static_cast<unsigned short>(r.tag.size());
        std::memcpy(&buf[in->getOffset(&m_st, 2)], &len, 2);
        std::memcpy(&buf[in->getOffset(&m_st, 2) + 2], r.tag.constData(), len);
        *reinterpret_cast<short*>(&buf[in->getNullOffset(&m_st, 2)]) = 0;
        setInt(3, r.farm);
        upd->execute(&m_st, tra, in, buf.data(), nullptr, nullptr);
        // The count covers the latest execute only, so it has to be added up after every row.
        moved += static_cast<long long>(upd->getAffectedRecords(&m_st));
    }
    in->release();
    upd->free(&m_st);
    tra->commit(&m_st);
    return moved;
}

} // namespace bench
