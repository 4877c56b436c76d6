#include "data/AnimalsByKey.h"
#include "db/Connection.h"

#include <QString>
#include <string>

namespace animalsbykey {

namespace {

// The list parameter is "lo:hi,lo:hi,..."; each row goes out as "length:tag", the tag as the
// bytes stored so that no tag can be mistaken for the marks, or "-" for a null tag; a row
// whose key does not follow the previous row's is preceded by "#key;". Most keys follow
// (a batch draws its keys together), and writing each key out was a third of the engine's work.
const QString kRowsInKeyRanges = QStringLiteral(
    "execute block (list varchar(8000) character set ascii = ?) "
    "returns (packed varchar(32700) character set octets) as "
    "declare i integer default 1; "
    "declare n integer; "
    "declare comma integer; "
    "declare colon integer; "
    "declare one varchar(48) character set ascii; "
    "declare lo type of column animal.id; "
    "declare hi type of column animal.id; "
    "declare id type of column animal.id; "
    "declare tag varchar(60) character set octets; "
    "declare part varchar(2200) character set octets; "
    "declare prev type of column animal.id; "
    "begin "
    "  packed = ''; "
    "  part = ''; "
    "  n = char_length(list); "
    "  while (i <= n) do begin "
    "    comma = position(',', list, i); "
    "    if (comma = 0) then comma = n + 1; "
    "    one = substring(list from i for comma - i); "
    "    i = comma + 1; "
    "    colon = position(':', one); "
    "    lo = cast(substring(one from 1 for colon - 1) as bigint); "
    "    hi = cast(substring(one from colon + 1) as bigint); "
    "    for select a.id, cast(a.tag as varchar(60) character set octets) from animal a "
    "        where a.id between :lo and :hi into :id, :tag do begin "
    // Appending to a short part, and parts to the long row, copies each byte a few times
    // instead of once per row appended.
    "      if (prev is null or id <> prev + 1) then part = part || '#' || id || ';'; "
    "      prev = id; "
    "      part = part || coalesce(octet_length(tag) || ':' || tag, '-'); "
    "      if (octet_length(part) > 2000) then begin "
    "        packed = packed || part; "
    "        part = ''; "
    "        if (octet_length(packed) > 30000) then begin "
    "          suspend; "
    "          packed = ''; "
    "        end "
    "      end "
    "    end "
    "  end "
    "  packed = packed || part; "
    "  if (packed <> '') then suspend; "
    "end");

// Ranges per statement: each at most 23 characters with its comma.
constexpr size_t kRangesPerStatement = 300;

qint64 number(std::string_view digits)
{
    qint64 n = 0;
    bool negative = !digits.empty() && digits.front() == '-';
    for (char ch : digits.substr(negative ? 1 : 0))
        n = n * 10 + (ch - '0');
    return negative ? -n : n;
}

} // namespace

void read(db::Connection& connection, const std::vector<KeyRange>& ranges,
          const std::function<void(qint64 id, std::optional<std::string_view> tag)>& row)
{
    for (size_t from = 0; from < ranges.size(); from += kRangesPerStatement) {
        QString text;
        for (size_t i = from; i < std::min(ranges.size(), from + kRangesPerStatement); ++i) {
            if (!text.isEmpty())
                text += QLatin1Char(',');
            text += QString::number(ranges[i].lo) + QLatin1Char(':') + QString::number(ranges[i].hi);
        }
        db::Cursor rows = connection.select(kRowsInKeyRanges, {text});
        qint64 id = 0;
        while (rows.fetch()) {
            const std::string_view packed = rows.row().utf8(0);
            for (size_t at = 0; at < packed.size(); ++id) {
                if (packed[at] == '#') {
                    const size_t end = packed.find(';', at);
                    id = number(packed.substr(at + 1, end - at - 1));
                    at = end + 1;
                }
                if (packed[at] == '-') {
                    row(id, std::nullopt);
                    ++at;
                    continue;
                }
                const size_t colon = packed.find(':', at);
                const size_t length = size_t(number(packed.substr(at, colon - at)));
                row(id, packed.substr(colon + 1, length));
                at = colon + 1 + length;
            }
        }
    }
}

} // namespace animalsbykey
