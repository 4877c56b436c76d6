#include "data/FarmNames.h"
#include "db/Connection.h"
#include "ui/TextFold.h"

namespace farmnames {

namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Runs of blanks from `from` on become one, and none stays at either end.
void collapseBlanks(std::string& s, size_t from)
{
    size_t to = from;
    bool pendingBlank = false;
    for (size_t i = from; i < s.size(); ++i) {
        const char c = s[i];
        if (blank(c)) {
            pendingBlank = to > from;
            continue;
        }
        if (pendingBlank)
            s[to++] = ' ';
        pendingBlank = false;
        s[to++] = c;
    }
    s.resize(to);
}

} // namespace

void appendFolded(std::string& out, std::string_view utf8)
{
    const size_t from = out.size();
    ui::appendFoldedUtf8(out, utf8);
    collapseBlanks(out, from);
}

std::string fold(QStringView name)
{
    std::string out = ui::foldedUtf8(name);
    collapseBlanks(out, 0);
    return out;
}

Directory Directory::load(db::Connection& connection)
{
    Directory d;
    db::Cursor rows = connection.select(QStringLiteral("select id, nome from fazenda"));
    while (rows.fetch())
        if (!rows.row().isNull(1))
            d.add(int(rows.row().asInt64(0)), rows.row().utf8(1));
    return d;
}

void Directory::add(int id, std::string_view utf8Name)
{
    m_scratch.clear();
    appendFolded(m_scratch, utf8Name);
    Entry& e = m_byName[m_scratch];
    if (e.count++ == 0) {
        e.id = id;
        e.name.assign(utf8Name);
    }
}

Directory::Found Directory::findFolded(const std::string& folded) const
{
    const auto it = m_byName.find(folded);
    if (it == m_byName.end())
        return {};
    const Entry& e = it->second;
    if (e.count > 1)
        return {Match::Several, 0, {}};
    return {Match::One, e.id, QString::fromUtf8(e.name.data(), qsizetype(e.name.size()))};
}

Directory::Found Directory::find(QStringView name) const
{
    return findFolded(fold(name));
}

std::optional<Stored> nearName(db::Connection& connection, const QString& name, int exceptId)
{
    const std::string wanted = fold(name);
    if (wanted.empty())
        return std::nullopt;
    // The engine narrows by case and accents; the blanks are compared here.
    db::Cursor rows = connection.select(
        QStringLiteral("select id, nome from fazenda where id <> ? and "
                       "replace(nome, ' ', '') collate unicode_ci_ai = cast(? as varchar(60)) collate unicode_ci_ai"),
        {db::Value(qint64(exceptId)), db::Value(QString(name).remove(QLatin1Char(' ')))});
    std::string folded;
    while (rows.fetch()) {
        if (rows.row().isNull(1))
            continue;
        folded.clear();
        appendFolded(folded, rows.row().utf8(1));
        if (folded == wanted)
            return Stored{int(rows.row().asInt64(0)), rows.row().asString(1)};
    }
    return std::nullopt;
}

} // namespace farmnames
