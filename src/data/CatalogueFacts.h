// What a save or a listing needs to know of the database's catalogue, asked of the
// connection the first time it is needed and kept for the connection's life: a database
// made by another program may lack the foreign key, the tag index or the farms' primary key
// that sql/schema.sql makes, and the code that works around each one asks here.
#pragma once

#include <QString>
#include <optional>

namespace db { class Connection; }

class CatalogueFacts {
public:
    explicit CatalogueFacts(db::Connection& conn) : m_conn(conn) {}
    CatalogueFacts(const CatalogueFacts&) = delete;
    CatalogueFacts& operator=(const CatalogueFacts&) = delete;

    // Whether the database itself refers ANIMAL.FAZENDA to FAZENDA.
    bool farmKeyEnforced();
    // Whether ANIMAL.TAG leads an active index.
    bool animalTagIndexed();
    // The index was added since: asked again at the next need.
    void forgetTagIndex() { m_tagIndex.reset(); }
    // Whether the index that finds farms by their name's letters (ix_fazenda_nome_busca) is
    // there and active.
    bool farmNameIndexed();
    // Whether an active unique index (the primary key's, say) holds FAZENDA.ID alone: then
    // each animal has one row in the join with its farm.
    bool farmIdUnique();

private:
    bool ask(std::optional<bool>& fact, const QString& sql);

    db::Connection& m_conn;
    std::optional<bool> m_farmKey, m_tagIndex, m_farmIdUnique, m_farmNameIndex;
};
