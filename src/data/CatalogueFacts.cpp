/*
 * Answers yes-or-no questions about the schema from Firebird's system tables. Each public method
 * hands its own optional and query to ask, which runs the query only while that optional is empty;
 * a row found means yes.
 */
#include "data/CatalogueFacts.h"
#include "db/Connection.h"

bool CatalogueFacts::ask(std::optional<bool>& fact, const QString& sql)
{
    // A select or fetch that throws leaves the fact empty, so the next call asks again.
    if (!fact) {
        db::Cursor found = m_conn.select(sql);
        fact = found.fetch();
        found.close();
    }
    return *fact;
}

bool CatalogueFacts::farmKeyEnforced()
{
    return ask(m_farmKey, QStringLiteral(
        "select first 1 1 from rdb$relation_constraints c "
        "join rdb$ref_constraints r on r.rdb$constraint_name = c.rdb$constraint_name "
        "join rdb$relation_constraints u on u.rdb$constraint_name = r.rdb$const_name_uq "
        "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
        "where c.rdb$relation_name = 'ANIMAL' and c.rdb$constraint_type = 'FOREIGN KEY' "
        "and u.rdb$relation_name = 'FAZENDA' and s.rdb$field_name = 'FAZENDA'"));
}

bool CatalogueFacts::animalTagIndexed()
{
    // Position 0 is the index's first column: an index on (TAG, ID) counts, one on (ID, TAG) does
    // not.
    return ask(m_tagIndex, QStringLiteral(
        "select first 1 1 from rdb$indices i join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name "
        "where i.rdb$relation_name = 'ANIMAL' and s.rdb$field_name = 'TAG' and s.rdb$field_position = 0 "
        "and coalesce(i.rdb$index_inactive, 0) = 0"));
}

bool CatalogueFacts::farmIdUnique()
{
    // One column at most, since a unique (ID, NOME) would still let an ID repeat.
    return ask(m_farmIdUnique, QStringLiteral(
        "select first 1 1 from rdb$indices i join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name "
        "where i.rdb$relation_name = 'FAZENDA' and coalesce(i.rdb$unique_flag, 0) <> 0 and i.rdb$segment_count < 2 "
        "and s.rdb$field_name = 'ID' and coalesce(i.rdb$index_inactive, 0) = 0"));
}

bool CatalogueFacts::farmNameIndexed()
{
    // Found by name and table alone; its columns are not checked.
    return ask(m_farmNameIndex, QStringLiteral(
        "select first 1 1 from rdb$indices i where i.rdb$index_name = 'IX_FAZENDA_NOME_BUSCA' "
        "and i.rdb$relation_name = 'FAZENDA' and coalesce(i.rdb$index_inactive, 0) = 0"));
}
