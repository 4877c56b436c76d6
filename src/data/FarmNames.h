// Farm names as an operator tells them apart: equal when they are equal after folding case,
// accents and blanks ("Fazenda  São João" and "FAZENDA SAO JOAO" are one name). A pasted
// line's farm name is matched to its farm here, and a new or renamed farm that all but
// repeats a stored one is found here.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <optional>
#include <vector>
#include <string>
#include <string_view>
#include <unordered_map>

namespace db {
class Connection;
}
namespace ds {
class ClientDataSet;
class Field;
}

namespace farmnames {

// The folded name, as UTF-8: lower case, no accents, runs of blanks as one, none at the ends.
std::string fold(QStringView name);
void appendFolded(std::string& out, std::string_view utf8);

// Every stored farm by folded name, read in one pass.
class Directory {
public:
    static Directory load(db::Connection& connection);

    enum class Match { None, One, Several };
    struct Found {
        Match match = Match::None;
        int id = 0;      // One: the farm's key
        QString name;    // One: its name as stored
    };
    Found find(QStringView name) const;
    // The same for a name folded already.
    Found findFolded(const std::string& folded) const;
    void add(int id, std::string_view utf8Name);
    size_t size() const { return m_byName.size(); }

private:
    struct Entry {
        int id = 0;
        int count = 0;
        std::string name;   // as stored, UTF-8
    };
    std::unordered_map<std::string, Entry> m_byName;
    std::string m_scratch;
};

// Pasted farm names matched to their farms. Where the database has the index of names by
// their letters (ix_fazenda_nome_busca), only the farms the names may mean are read, each
// paste afresh. Without it every farm is read; that directory serves the next pastes for a
// minute: a match it gives is checked against the farm's name as stored now (renamed or
// deleted farms), and a name it does not know, or knows twice, has the directory read again
// before the line is refused.
class NameMatcher {
public:
    using Found = Directory::Found;
    std::vector<Found> match(db::Connection& connection, const std::vector<QString>& names, bool indexed = false);
    // How many times every farm was read (for the tests).
    int reads() const { return m_reads; }

private:
    // Empty when a kept directory's answer is in doubt.
    std::optional<std::vector<Found>> matchWith(db::Connection& connection, const std::vector<std::string>& folded,
                                                bool fresh) const;
    void read(db::Connection& connection);

    std::optional<Directory> m_directory;
    QElapsedTimer m_age;
    int m_reads = 0;
};

// The farms whose names fold as one of `folded` does, read through the index of names by
// their letters.
Directory lookUp(db::Connection& connection, const std::vector<std::string>& folded);

// A stored farm, other than the one with key `exceptId`, whose name folds as `name` does.
struct Stored {
    int id = 0;
    QString name;
};
std::optional<Stored> nearName(db::Connection& connection, const QString& name, int exceptId);
// The same among the rows of a farm list read whole (the farm window's): no scan of the
// table, whose every row the engine would have to compare.
std::optional<Stored> nearNameIn(const ds::ClientDataSet& farms, const ds::Field& id, const ds::Field& nome,
                                 const QString& name, int exceptId);

} // namespace farmnames
