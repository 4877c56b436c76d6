/*
 * Compares farm names by a folded form, to find the farm a name means or one that all but repeats
 * it. Everything rests on appendFolded: the SQL collations and the test of first and last letters
 * only narrow the candidates, and the folded bytes decide. A Directory maps each folded name to
 * its first farm and a count, filled from the whole table by load or from index hits by lookUp.
 * NameMatcher::match takes either route, and checks what a kept Directory answers against the
 * table. nearNameIn and nearName look for one name, in a list already held or in the table.
 */
#include "data/FarmNames.h"
#include "dataset/ClientDataSet.h"
#include "db/Connection.h"
#include "ui/TextFold.h"

#include <algorithm>
#include <unordered_set>

namespace farmnames {

namespace {

// The same six characters that the statement in lookUp strips (the space and codes 9 to 13): a
// blank added here alone would make the index miss names that fold alike.
bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Runs of blanks from `from` on become one, and none stays at either end.
void collapseBlanks(std::string& s, size_t from)
{
    // Works in place: `to` never passes `i`, and a pending blank means at least one character was
    // skipped, so there is room to write it.
    size_t to = from;
    bool pendingBlank = false;
    for (size_t i = from; i < s.size(); ++i) {
        const char c = s[i];
        if (blank(c)) {
            // Stays false until a first character is written, which drops the leading run; a
            // trailing run is left pending and never written. From 0, "  a  b " becomes "a b".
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

// Appends to `out` and leaves what it already held alone, so a caller that reuses one buffer must
// clear it between names.
void appendFolded(std::string& out, std::string_view utf8)
{
    const size_t from = out.size();
    // ASCII and the Latin-1 letters of Portuguese names fold here, byte by byte; anything
    // else sends the rest of the name through the general fold.
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(c >= 'A' && c <= 'Z' ? char(c + 32) : char(c));
            ++i;
            continue;
        }
        // C3 leads the two-byte forms of U+00C0 to U+00FF, and the low six bits of the second byte
        // give the offset: C3 A3 is 0xC0 + 0x23 = U+00E3, "ã". A letter whose fold is not ASCII
        // falls through to the general fold.
        if (c == 0xC3 && i + 1 < n) {
            const char16_t folded = ui::foldChar(char16_t(0xC0 + (static_cast<unsigned char>(utf8[i + 1]) & 0x3F)));
            if (folded < 0x80) {
                out.push_back(char(folded));
                i += 2;
                continue;
            }
        }
        // `i` stands at the start of a character, as only whole ones were consumed, and this call
        // takes all that remains, hence the break.
        ui::appendFoldedUtf8(out, utf8.substr(i));
        break;
    }
    collapseBlanks(out, from);
}

// A name of blanks alone folds to the empty string, which nearName and nearNameIn take as nothing
// to look for.
std::string fold(QStringView name)
{
    const QByteArray utf8 = name.toUtf8();
    std::string out;
    out.reserve(size_t(utf8.size()));
    appendFolded(out, std::string_view(utf8.constData(), size_t(utf8.size())));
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

// Only the first farm under a folded name leaves its key and name; later ones just raise the
// count. The key is not compared, so adding one farm twice would make its name look shared.
void Directory::add(int id, std::string_view utf8Name)
{
    m_scratch.clear();
    appendFolded(m_scratch, utf8Name);
    // The scratch string is copied into the map only when the name is new, so its buffer serves
    // the next call.
    const auto [it, isNew] = m_byName.try_emplace(m_scratch);
    Entry& e = it->second;
    if (isNew) {
        e.id = id;
        e.name.assign(utf8Name);
    }
    ++e.count;
}

Directory::Found Directory::findFolded(const std::string& folded) const
{
    const auto it = m_byName.find(folded);
    if (it == m_byName.end())
        return {};
    const Entry& e = it->second;
    // No key is given for a shared name, so that a caller cannot take one of the farms by chance.
    if (e.count > 1)
        return {Match::Several, 0, {}};
    return {Match::One, e.id, QString::fromUtf8(e.name.data(), qsizetype(e.name.size()))};
}

Directory::Found Directory::find(QStringView name) const
{
    return findFolded(fold(name));
}

namespace {

// The names of these farms as stored now, by key; one statement per 500 keys.
std::unordered_map<int, std::string> namesNow(db::Connection& connection, const std::vector<int>& ids)
{
    constexpr size_t kChunk = 500;
    // Built once with a fixed number of parameters, so every chunk runs the same text: 700 keys
    // take two statements, the second with 200 keys and 300 zeros.
    static const QString sql = [] {
        QString text = QStringLiteral("select id, nome from fazenda where id in (?");
        for (size_t i = 1; i < kChunk; ++i)
            text += QStringLiteral(", ?");
        return text + QLatin1Char(')');
    }();
    std::unordered_map<int, std::string> names;
    for (size_t from = 0; from < ids.size(); from += kChunk) {
        std::vector<db::Value> keys;
        keys.reserve(kChunk);
        for (size_t i = 0; i < kChunk; ++i)
            keys.emplace_back(qint64(from + i < ids.size() ? ids[from + i] : 0));   // 0: no farm has it
        db::Cursor rows = connection.select(sql, keys);
        // A farm whose name is now NULL is left out, and so looks deleted to matchWith.
        while (rows.fetch())
            if (!rows.row().isNull(1))
                names.emplace(int(rows.row().asInt64(0)), std::string(rows.row().utf8(1)));
    }
    return names;
}

} // namespace

// The directory is replaced only once the load has succeeded: if it throws, the old one and its
// age stay. The age counts from the end of the load.
void NameMatcher::read(db::Connection& connection)
{
    m_directory = Directory::load(connection);
    m_age.start();
    ++m_reads;
}

// Needs a directory already read. With `fresh` it always returns a value, None and Several
// included; otherwise one doubtful name empties the whole answer.
std::optional<std::vector<NameMatcher::Found>> NameMatcher::matchWith(db::Connection& connection,
                                                                      const std::vector<std::string>& folded, bool fresh) const
{
    std::vector<Found> found;
    found.reserve(folded.size());
    std::vector<int> ids;
    for (const std::string& name : folded) {
        found.push_back(m_directory->findFolded(name));
        if (found.back().match != Directory::Match::One) {
            if (!fresh)
                return std::nullopt;
            continue;
        }
        ids.push_back(found.back().id);
    }
    if (fresh)
        return found;
    // Many pasted lines may name the same farm; its key is asked for once.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const std::unordered_map<int, std::string> now = namesNow(connection, ids);
    std::string refolded;
    // Here every name matched One, so `found` and `folded` run in step.
    for (size_t i = 0; i < found.size(); ++i) {
        const auto it = now.find(found[i].id);
        if (it == now.end())
            return std::nullopt;   // deleted meanwhile
        refolded.clear();
        appendFolded(refolded, it->second);
        if (refolded != folded[i])
            return std::nullopt;   // renamed meanwhile
        // A rename that folds the same, such as "São João" to "SAO JOAO", still matches, and the
        // name handed out is the one stored now.
        found[i].name = QString::fromUtf8(it->second.data(), qsizetype(it->second.size()));
    }
    return found;
}

Directory lookUp(db::Connection& connection, const std::vector<std::string>& folded)
{
    // The index's own expression, so that the engine finds the candidates through it; it
    // narrows by case and accents, and drops every blank, so that the names equal after
    // folding are among them, and the exact fold is compared here. Few names a statement:
    // the engine compares each row it finds with every name of the list.
    constexpr size_t kChunk = 8;
    static const QString sql = [] {
        QString text = QStringLiteral(
            "select id, nome from fazenda where "
            "(replace(replace(replace(replace(replace(replace(nome, ' ', ''), ascii_char(9), ''), ascii_char(10), ''), "
            "ascii_char(11), ''), ascii_char(12), ''), ascii_char(13), '') || '|') collate unicode_ci_ai in (?");
        for (size_t i = 1; i < kChunk; ++i)
            text += QStringLiteral(", ?");
        return text + QLatin1Char(')');
    }();
    // Sorted for the binary search below, with duplicates removed so that no key is sent twice for
    // the same name.
    std::vector<std::string> wanted(folded);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<QString> keys;
    for (const std::string& name : wanted) {
        QString key = QString::fromUtf8(name.data(), qsizetype(name.size()));
        // Folding left only plain spaces as blanks, so this drops them all: "fazenda sao joao" is
        // sent as "fazendasaojoao|", the form the SQL expression gives a stored name. An empty
        // name gets no key and so ends as None.
        key.remove(QLatin1Char(' '));
        // Longer than any stored name: no farm has it.
        if (!key.isEmpty() && key.size() <= 60)
            keys.push_back(key + QLatin1Char('|'));
    }
    Directory found;
    // "sao joao" and "saojoao" share one key and may fall in different chunks, each fetching the
    // same farm; counted twice, it would come out as Several.
    std::unordered_set<int> seen;
    std::string refolded;
    for (size_t from = 0; from < keys.size(); from += kChunk) {
        std::vector<db::Value> chunk;
        chunk.reserve(kChunk);
        // Unused places repeat the chunk's first key, which adds no rows to an IN list: with 10
        // keys, the second chunk holds keys 8 and 9, then key 8 six more times.
        for (size_t i = 0; i < kChunk; ++i)
            chunk.emplace_back(keys[from + i < keys.size() ? from + i : from]);
        db::Cursor rows = connection.select(sql, chunk);
        while (rows.fetch()) {
            if (rows.row().isNull(1))
                continue;
            const int id = int(rows.row().asInt64(0));
            const std::string_view name = rows.row().utf8(1);
            refolded.clear();
            appendFolded(refolded, name);
            // A farm that another of the names also brought in counts once.
            if (std::binary_search(wanted.begin(), wanted.end(), refolded) && seen.insert(id).second)
                found.add(id, name);
        }
    }
    return found;
}

// Answers one result per name, in the order given. Without the index, a call reads the whole table
// at most once, either at the start or after a kept directory proves doubtful.
std::vector<NameMatcher::Found> NameMatcher::match(db::Connection& connection, const std::vector<QString>& names, bool indexed)
{
    std::vector<std::string> folded;
    folded.reserve(names.size());
    for (const QString& n : names)
        folded.push_back(fold(n));
    if (indexed) {
        const Directory candidates = lookUp(connection, folded);
        std::vector<Found> found;
        found.reserve(folded.size());
        for (const std::string& name : folded)
            found.push_back(candidates.findFolded(name));
        return found;
    }
    constexpr qint64 kKeptFor = 60 * 1000;
    // The age is asked only when a directory exists, since the timer first starts in read.
    const bool fresh = !m_directory || m_age.hasExpired(kKeptFor);
    if (fresh)
        read(connection);
    if (std::optional<std::vector<Found>> found = matchWith(connection, folded, fresh))
        return *std::move(found);
    read(connection);
    // Dereferenced unchecked because a fresh directory always gives an answer.
    return *matchWith(connection, folded, true);
}

std::optional<Stored> nearNameIn(const ds::ClientDataSet& farms, const ds::Field& id, const ds::Field& nome,
                                 const QString& name, int exceptId)
{
    const std::string wanted = fold(name);
    if (wanted.empty())
        return std::nullopt;
    // The first and last letters first: most names differ there, and folding them costs little.
    const QString wantedText = QString::fromUtf8(wanted.data(), qsizetype(wanted.size()));
    const QChar first = wantedText.front(), last = wantedText.back();
    // The fold of the first or last character that is not blank, or -1 when there is none to judge
    // by; -1 sends the row on to the full fold.
    const auto edge = [](const QString& text, bool fromStart) -> int {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = text[fromStart ? i : n - 1 - i];
            // The range is tested before the cast, which would cut U+0120 down to 0x20 and take a
            // letter for a space.
            if (c.unicode() < 0x80 && blank(char(c.unicode())))
                continue;
            const char16_t f = ui::foldChar(c.unicode());
            return f == 0 ? -1 : int(f);   // a lone mark: no shortcut
        }
        return -1;
    };
    std::string folded;
    for (int row = 0; row < farms.RecordCount(); ++row) {
        const QString text = farms.textAt(row, nome.index());
        const int head = edge(text, true), tail = edge(text, false);
        // For "sao joao", "Santa Rosa" passes on its "s" but is skipped on its final "a", without
        // being converted or folded whole.
        if ((head >= 0 && head != first.unicode()) || (tail >= 0 && tail != last.unicode()))
            continue;
        const QByteArray stored = text.toUtf8();
        folded.clear();
        appendFolded(folded, std::string_view(stored.constData(), size_t(stored.size())));
        if (folded != wanted)
            continue;
        const int key = farms.valueAt(row, id.index()).toInt();
        // The excepted farm does not end the search: another farm further down may fold the same.
        // Rows without a positive key are passed over.
        if (key != exceptId && key > 0)
            return Stored{key, QString::fromUtf8(stored)};
    }
    return std::nullopt;
}

std::optional<Stored> nearName(db::Connection& connection, const QString& name, int exceptId)
{
    const std::string wanted = fold(name);
    if (wanted.empty())
        return std::nullopt;
    // The engine narrows by case and accents; the blanks are compared here.
    db::Cursor rows = connection.select(
        QStringLiteral("select id, nome from fazenda where id <> ? and "
                       "replace(nome, cast(? as varchar(1)), cast(? as varchar(1))) collate unicode_ci_ai "
                       "= cast(? as varchar(60)) collate unicode_ci_ai"),
        {db::Value(qint64(exceptId)), db::Value(QStringLiteral(" ")), db::Value(QString()),
         db::Value(QString(name).remove(QLatin1Char(' ')))});
    std::string folded;
    while (rows.fetch()) {
        if (rows.row().isNull(1))
            continue;
        folded.clear();
        appendFolded(folded, rows.row().utf8(1));
        // The engine ignores spaces altogether, so "Saojoao" comes back for "São João"; the fold
        // keeps one blank between words and rejects it.
        if (folded == wanted)
            return Stored{int(rows.row().asInt64(0)), rows.row().asString(1)};
    }
    return std::nullopt;
}

} // namespace farmnames
