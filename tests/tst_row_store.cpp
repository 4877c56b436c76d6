// The dataset's row store against a plain vector of optional values, through random appends,
// assignments, removals and lookups: row ids kept as runs, whole numbers as offsets in blocks
// that widen when a number falls out of reach, texts rewritten in place, and repeated texts
// kept once in a dictionary whose indexes widen past 16 bits.
#include <QtTest>

#include <optional>
#include <random>
#include <variant>

#include "dataset/CellText.h"
#include "dataset/DataSetError.h"
#include "dataset/EditBuffer.h"
#include "dataset/Field.h"
#include "dataset/RowStore.h"

using namespace ds;

namespace {

using RefCell = std::optional<std::variant<qint32, std::string>>;

struct RefRow {
    quint32 id;
    std::vector<RefCell> cells;
};

const std::vector<ColumnKind> kKinds{ColumnKind::Integer, ColumnKind::Text, ColumnKind::RepeatedText,
                                     ColumnKind::Integer};

// Every row, cell and id of the store as the reference holds them; empty when they agree.
QString difference(const RowStore& s, const std::vector<RefRow>& ref)
{
    if (s.rowCount() != int(ref.size()))
        return QStringLiteral("rows %1, expected %2").arg(s.rowCount()).arg(ref.size());
    for (int r = 0; r < s.rowCount(); ++r) {
        if (s.rowId(r) != ref[size_t(r)].id)
            return QStringLiteral("row %1 has id %2, expected %3").arg(r).arg(s.rowId(r)).arg(ref[size_t(r)].id);
        if (s.rowOf(ref[size_t(r)].id) != r)
            return QStringLiteral("id %1 found at %2, expected %3").arg(ref[size_t(r)].id).arg(s.rowOf(ref[size_t(r)].id)).arg(r);
        for (size_t c = 0; c < kKinds.size(); ++c) {
            const RefCell& want = ref[size_t(r)].cells[c];
            const int col = int(c);
            const Cell cell = s.cell(r, col);
            if (s.isNull(r, col) != !want.has_value() || cell.isNull() != !want.has_value())
                return QStringLiteral("row %1 col %2: null %3").arg(r).arg(c).arg(s.isNull(r, col));
            if (!want)
                continue;
            const bool integer = kKinds[c] == ColumnKind::Integer;
            if (integer ? s.integer(r, col) != std::get<qint32>(*want) || cell.kind != Cell::Kind::Integer
                              || cell.integer != std::get<qint32>(*want)
                        : s.utf8(r, col) != std::get<std::string>(*want) || cell.kind != Cell::Kind::Text
                              || cell.utf8 != std::get<std::string>(*want))
                return QStringLiteral("row %1 col %2: %3").arg(r).arg(c).arg(s.value(r, col).toString());
        }
    }
    return QString();
}

} // namespace

class TestRowStore : public QObject {
    Q_OBJECT

private slots:
    // Random work on four columns (integer, text, repeated text, integer); `names` is how
    // many distinct texts the repeated column draws from, `gaps` how often an appended id
    // skips some, `removals` the weight of removing a row against appending one, `spread`
    // how far apart the whole numbers lie (0: anywhere in 32 bits).
    void matchesAPlainReference_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("names");
        QTest::addColumn<int>("gaps");
        QTest::addColumn<int>("removals");
        QTest::addColumn<int>("spread");
        QTest::newRow("mixed") << 1 << 6000 << 20 << 10 << 3 << 0;
        QTest::newRow("mostly removals") << 2 << 6000 << 5 << 0 << 9 << 0;
        QTest::newRow("every id skips") << 3 << 4000 << 50 << 1 << 4 << 0;
        QTest::newRow("names past 16 bits") << 4 << 200000 << 1 << 0 << 1 << 0;
        QTest::newRow("numbers within a block's reach") << 5 << 30000 << 20 << 10 << 2 << 30000;
        QTest::newRow("numbers some blocks cannot reach") << 6 << 30000 << 20 << 0 << 2 << 150000;
    }
    void matchesAPlainReference()
    {
        QFETCH(int, seed);
        QFETCH(int, steps);
        QFETCH(int, names);
        QFETCH(int, gaps);
        QFETCH(int, removals);
        QFETCH(int, spread);
        std::mt19937 rnd{quint32(seed)};
        const auto pick = [&](int n) { return int(rnd() % quint32(n)); };
        const auto number = [&] { return spread ? qint32(-1000 + pick(spread)) : qint32(rnd()); };
        // names == 1: every appended row brings a name never seen, to push the dictionary
        // past 65,535 texts.
        int fresh = 0;
        const auto name = [&] {
            return names == 1 ? "FAZENDA " + std::to_string(fresh++) : "FAZENDA SÃO JOÃO " + std::to_string(pick(names));
        };
        const auto text = [&] { return std::string(size_t(pick(12)), char('a' + pick(26))); };

        RowStore s;
        s.setColumns(kKinds);
        std::vector<RefRow> ref;
        quint32 nextId = 1;
        std::vector<quint32> gone;
        for (int step = 0; step < steps; ++step) {
            const int op = ref.empty() ? 0 : pick(10 + removals);
            if (op < 4) {
                if (gaps && pick(gaps) == 0)
                    nextId += quint32(1 + pick(3));
                const quint32 id = nextId++;
                QCOMPARE(s.appendRow(id), int(ref.size()));
                ref.push_back({id, std::vector<RefCell>(kKinds.size())});
                const int r = int(ref.size()) - 1;
                if (pick(5)) {
                    const qint32 v = number();
                    s.setInteger(r, 0, v);
                    ref.back().cells[0] = v;
                }
                if (pick(4)) {
                    const std::string t = name();
                    s.setUtf8(r, 2, t);
                    ref.back().cells[2] = t;
                }
            } else if (op < 10) {
                const int r = pick(int(ref.size()));
                const int col = pick(int(kKinds.size()));
                if (pick(6) == 0) {
                    s.setNull(r, col);
                    ref[size_t(r)].cells[size_t(col)].reset();
                } else if (kKinds[size_t(col)] == ColumnKind::Integer) {
                    const qint32 v = number();
                    s.setInteger(r, col, v);
                    ref[size_t(r)].cells[size_t(col)] = v;
                } else {
                    const std::string t = kKinds[size_t(col)] == ColumnKind::Text ? text() : name();
                    s.setUtf8(r, col, t);
                    ref[size_t(r)].cells[size_t(col)] = t;
                }
            } else {
                // First, last or anywhere: each splits or trims the runs differently.
                const int which = pick(3);
                const int r = which == 0 ? 0 : which == 1 ? int(ref.size()) - 1 : pick(int(ref.size()));
                gone.push_back(ref[size_t(r)].id);
                s.removeRow(r);
                ref.erase(ref.begin() + r);
            }
            if (step % std::max(500, steps / 50) == 0 || step == steps - 1) {
                const QString diff = difference(s, ref);
                QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(step).arg(diff)));
                for (quint32 id : gone)
                    QCOMPARE(s.rowOf(id), -1);
                QCOMPARE(s.rowOf(0), -1);
                QCOMPARE(s.rowOf(nextId), -1);
            }
        }
        if (names == 1)
            QVERIFY(fresh > 65535);

        // find: the first row holding a value, through every column kind.
        for (int k = 0; k < 20 && !ref.empty(); ++k) {
            const int r = pick(int(ref.size()));
            for (int col = 0; col < int(kKinds.size()); ++col) {
                const QVariant v = s.value(r, col);
                const int found = s.find(col, v);
                if (!v.isValid()) {
                    QCOMPARE(found, -1);
                    continue;
                }
                QVERIFY(found >= 0 && found <= r);
                QCOMPARE(s.value(found, col), v);
                for (int before = 0; before < found; ++before)
                    QVERIFY(s.value(before, col) != v);
            }
        }
        QCOMPARE(s.find(2, QStringLiteral("NENHUMA")), -1);

        // Giving back spare room changes nothing that can be read.
        s.shrinkToFit();
        QVERIFY(difference(s, ref).isEmpty());
    }

    // A text the store cannot hold is refused with its message and the row keeps its value.
    void overlongTextIsRefused_data()
    {
        QTest::addColumn<int>("col");
        QTest::newRow("text") << 1;
        QTest::newRow("repeated text") << 2;
    }
    void overlongTextIsRefused()
    {
        QFETCH(int, col);
        RowStore s;
        s.setColumns(kKinds);
        s.appendRow(1);
        s.setUtf8(0, col, "ANTES");
        const std::string huge(0xFFFF, 'x');
        try {
            s.setUtf8(0, col, huge);
            QFAIL("accepted");
        } catch (const DataSetError& e) {
            QCOMPARE(QString::fromStdString(e.what()), QStringLiteral("Texto longo demais para o campo."));
        }
        QCOMPARE(s.value(0, col), QVariant(QStringLiteral("ANTES")));
        s.setUtf8(0, col, std::string(0xFFFE, 'y'));   // the longest that fits
        QCOMPARE(s.utf8(0, col).size(), size_t(0xFFFE));
    }

    // A text no longer than the one there is written over it, not appended again.
    void sameLengthTextIsRewrittenInPlace()
    {
        RowStore s;
        s.setColumns(kKinds);
        s.appendRow(1);
        s.setUtf8(0, 1, "ABCDEFGHIJ");
        const size_t before = s.bytesUsed();
        for (int i = 0; i < 1000; ++i)
            s.setUtf8(0, 1, i % 2 ? "0123456789" : "KLMNOPQRST");
        QCOMPARE(s.bytesUsed(), before);
        QCOMPARE(s.value(0, 1), QVariant(QStringLiteral("0123456789")));
    }

    // A name repeated in every row is held once: a loaded list of ids and names costs the
    // ids, a small index each, and the few names.
    void repeatedTextIsHeldOnce()
    {
        RowStore s;
        s.setColumns({ColumnKind::Integer, ColumnKind::RepeatedText});
        const int rows = 100000;
        s.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            QCOMPARE(s.appendRow(quint32(r + 1)), r);
            s.setInteger(r, 0, r);
            s.setUtf8(r, 1, "AGROPECUÁRIA SÃO JOSÉ DOS CAMPOS " + std::to_string(r % 1000));
        }
        s.shrinkToFit();
        QVERIFY2(s.bytesUsed() < size_t(rows) * 7, qPrintable(QString::number(s.bytesUsed())));
        QCOMPARE(s.value(rows - 1, 1), QVariant(QStringLiteral("AGROPECUÁRIA SÃO JOSÉ DOS CAMPOS 999")));
        QCOMPARE(s.rowOf(quint32(rows)), rows - 1);
    }

    // A cell's text written onto a string is the text a string of its own would have (what
    // QString::number and QString::fromUtf8 give), also for bytes that are not UTF-8.
    void cellTextIsTheCellsOwnText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("integer");
        QTest::addColumn<QByteArray>("utf8");
        const int text = int(Cell::Kind::Text), integer = int(Cell::Kind::Integer);
        QTest::newRow("null") << int(Cell::Kind::Null) << 0 << QByteArray();
        QTest::newRow("zero") << integer << 0 << QByteArray();
        QTest::newRow("negative") << integer << -42 << QByteArray();
        QTest::newRow("smallest") << integer << std::numeric_limits<qint32>::min() << QByteArray();
        QTest::newRow("largest") << integer << std::numeric_limits<qint32>::max() << QByteArray();
        QTest::newRow("empty") << text << 0 << QByteArray("");
        QTest::newRow("ascii") << text << 0 << QByteArray("900000123");
        QTest::newRow("accents") << text << 0 << QByteArray("FAZENDA SÃO JOÃO 17");
        QTest::newRow("four bytes") << text << 0 << QByteArray("boi \xF0\x9F\x90\x82");
        QTest::newRow("byte order mark") << text << 0 << QByteArray("\xEF\xBB\xBFTAG");
        QTest::newRow("stray byte") << text << 0 << QByteArray("S\xC3O JO\xC3\x83O");
        QTest::newRow("cut short") << text << 0 << QByteArray("JO\xC3");
        QTest::newRow("overlong") << text << 0 << QByteArray("\xC0\xAF/");
        QTest::newRow("surrogate") << text << 0 << QByteArray("\xED\xA0\x80x");
    }
    void cellTextIsTheCellsOwnText()
    {
        QFETCH(int, kind);
        QFETCH(int, integer);
        QFETCH(QByteArray, utf8);
        const Cell cell{Cell::Kind(kind), integer, std::string_view(utf8.constData(), size_t(utf8.size()))};
        const QString own = cell.kind == Cell::Kind::Integer ? QString::number(cell.integer)
            : cell.kind == Cell::Kind::Text                  ? QString::fromUtf8(utf8)
                                                             : QString();
        QString out = QStringLiteral("before|");
        appendCellText(cell, out);
        QCOMPARE(out, QStringLiteral("before|") + own);
    }

    // A text typed into the row being edited reads as the UTF-8 that QString::toUtf8 gives,
    // also where it holds half a surrogate pair, and when a shorter text follows a longer one.
    void editedTextReadsAsItsUtf8_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QStringLiteral("900000123");
        QTest::newRow("accents") << QStringLiteral("FAZENDA SÃO JOÃO 17");
        QTest::newRow("four bytes") << QStringLiteral("boi \U0001F402");
        QTest::newRow("lone high surrogate") << (QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b"));
        QTest::newRow("lone low surrogate at the end") << (QStringLiteral("a") + QChar(0xDC02));
    }
    void editedTextReadsAsItsUtf8()
    {
        QFETCH(QString, text);
        EditBuffer buffer;
        buffer.load({QVariant(), QVariant()});
        buffer.set(1, QVariant(QStringLiteral("um texto mais longo que os outros, já digitado")));
        buffer.set(1, QVariant(text));
        buffer.set(0, QVariant(7));
        const QByteArray expected = text.toUtf8();
        QCOMPARE(buffer.cell(1).utf8, std::string_view(expected.constData(), size_t(expected.size())));
        QCOMPARE(buffer.cell(0).integer, 7);
        QVERIFY(buffer.cell(0).utf8.empty());
    }
};

QTEST_MAIN(TestRowStore)
#include "tst_row_store.moc"
