#include "tableservice/logic/TableBoard.h"

#include "core/logic/Rights.h"
#include "tableservice/logic/BillLock.h"

#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tableservice {

using core::Db;
using core::Row;
using core::Rows;

namespace {

// The cell columns in the order the readers below take them by position: the board is
// rebuilt on every timer tick, and positions spare a name lookup per field and row.
const QString kCellColumns = QStringLiteral(
    "R.R_ID, T.TName, R.TZContent, R.iType, R.BNo, R.TAut_ID, R.isMessage, R.isCheck, R.isFCheck, "
    "R.isMorning, R.isMoveGo, R.isLock, R.isClear, R.isGroup, R.MNum, R.GR_ID");

// Integers come as qlonglong from SQLite and as int from PostgreSQL; taking either
// directly spares the general conversion, which on a floor of flags adds up every tick.
qint64 integerOf(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
        return *static_cast<const qlonglong*>(v.constData());
    case QMetaType::Int:
        return *static_cast<const int*>(v.constData());
    default:
        return v.toLongLong();
    }
}

bool flagOf(const QVariant& v)
{
    return integerOf(v) != 0;
}

TRoomStatus cellOf(const QVariantList& r)
{
    TRoomStatus c;
    c.R_ID = r[0].toString();
    c.TName = r[1].toString();
    c.TZContent = r[2].toString();
    c.iType = int(integerOf(r[3]));
    c.BNo = r[4].toString();
    c.TAut_ID = integerOf(r[5]);
    c.isMessage = flagOf(r[6]);
    c.isCheck = flagOf(r[7]);
    c.isFCheck = flagOf(r[8]);
    c.isMorning = flagOf(r[9]);
    c.isMoveGo = flagOf(r[10]);
    c.isLock = flagOf(r[11]);
    c.isClear = flagOf(r[12]);
    c.isGroup = flagOf(r[13]);
    c.MNum = r[14].isNull() ? QString() : r[14].toString();
    c.GR_ID = r[15].toString();
    return c;
}

QString filterWhere(const BoardFilter& filter, core::Params& params)
{
    switch (filter.kind) {
    case BoardFilter::Kind::All:
        break;
    case BoardFilter::Kind::RoomType:
        params.append({QStringLiteral(":type"), filter.typeKey});
        return QStringLiteral(" WHERE R.TAut_ID = :type");
    case BoardFilter::Kind::State:
        params.append({QStringLiteral(":state"), filter.state});
        return QStringLiteral(" WHERE R.iType = :state");
    }
    return QString();
}

std::array<QString, kBoardStates> sharesOf(const std::array<int, kBoardStates>& counts, int total)
{
    std::array<QString, kBoardStates> out;
    for (int i = 0; i < kBoardStates; ++i)
        out[i] = shareCaption(counts[i], total);
    return out;
}

// The statement of a board view that shows more than the whole floor's cells: the cells, the
// chosen table's panes and, on a filtered board, the floor's count of each state, in one
// column layout, told apart by their first column: on PostgreSQL one round trip, and on
// either engine no second statement. Ordered, it sorts by the cells' text key and then the
// row key, so the cells come in the board query's order and the other parts, without a text
// key, in the order of their rows' keys.
enum ViewPart { PartCell = 0, PartInfo = 1, PartBill = 2, PartLine = 3, PartParty = 4, PartCount = 5, PartType = 6 };
constexpr int kCellKeyAt = 2;   // the cells' R_ID, null in every other part
constexpr int kTextAt = 3;      // six texts: 3 .. 8
constexpr int kIntAt = 9;       // four integers: 9 .. 12
constexpr int kMoneyAt = 13;    // three amounts: 13 .. 15
constexpr int kDateAt = 16;

// The first part names and types the columns and gives no row: PostgreSQL resolves a union
// of untyped nulls pairwise and would take them as text.
const char* const kViewHead =
    "SELECT CAST(NULL AS INTEGER) AS k, CAST(NULL AS INTEGER) AS o, CAST(NULL AS VARCHAR) AS t0, "
    "CAST(NULL AS VARCHAR) AS t1, CAST(NULL AS VARCHAR) AS t2, CAST(NULL AS VARCHAR) AS t3, "
    "CAST(NULL AS VARCHAR) AS t4, CAST(NULL AS VARCHAR) AS t5, CAST(NULL AS VARCHAR) AS t6, "
    "CAST(NULL AS INTEGER) AS i1, CAST(NULL AS INTEGER) AS i2, CAST(NULL AS INTEGER) AS i3, "
    "CAST(NULL AS INTEGER) AS i4, CAST(NULL AS DECIMAL(19,4)) AS m1, CAST(NULL AS DECIMAL(19,4)) AS m2, "
    "CAST(NULL AS DECIMAL(19,4)) AS m3, CAST(NULL AS TIMESTAMP) AS d1 WHERE 1 = 0";
// The cells: their texts in t2 .. t4, state, type and people in i1, i2, i4, and the eight
// flags in one integer (i3), which spares seven values per table and tick. Their type's name
// comes once per type (see kViewTypes), not once per table. The columns a cell leaves unused
// are nulls on PostgreSQL, where they must carry the column's type, and zeros on SQLite,
// whose driver makes a null dearer than a number.
#define KALO_VIEW_CELL(pad, padDate) \
    " UNION ALL SELECT 0, R.Aut_ID, R.R_ID, " pad ", R.TZContent, R.BNo, R.GR_ID, " pad ", " pad ", " \
    "R.iType, R.TAut_ID, " \
    "(CASE WHEN R.isMessage <> 0 THEN 1 ELSE 0 END) + (CASE WHEN R.isCheck <> 0 THEN 2 ELSE 0 END) " \
    "+ (CASE WHEN R.isFCheck <> 0 THEN 4 ELSE 0 END) + (CASE WHEN R.isMorning <> 0 THEN 8 ELSE 0 END) " \
    "+ (CASE WHEN R.isMoveGo <> 0 THEN 16 ELSE 0 END) + (CASE WHEN R.isLock <> 0 THEN 32 ELSE 0 END) " \
    "+ (CASE WHEN R.isClear <> 0 THEN 64 ELSE 0 END) + (CASE WHEN R.isGroup <> 0 THEN 128 ELSE 0 END), " \
    "R.MNum, " pad ", " pad ", " pad ", " padDate " " \
    "FROM B_CRoom R"
const char* const kViewCellsSqlite = KALO_VIEW_CELL("0", "0");
const char* const kViewCellsPostgres = KALO_VIEW_CELL("NULL", "NULL");
#undef KALO_VIEW_CELL
// The chosen table's bill numbers: the one its cell shows (the first row of its code, as the
// board takes it) and its open parties'.
#define KALO_CHOSEN_BILL_NOS \
    "SELECT C.BNo FROM (SELECT BNo FROM B_CRoom WHERE R_ID = :rid ORDER BY Aut_ID LIMIT 1) C UNION " \
    "SELECT BNo FROM XFDTRoom WHERE R_ID = :rid AND COALESCE(isFinish, 0) = 0"
const char* const kViewChosen =
    // the information panel
    " UNION ALL SELECT 1, R.Aut_ID, NULL, T.TName, R.R_ID, R.TZContent, Y.XWay, Y.XType, NULL, R.MNum, NULL, NULL, NULL, "
    "Y.PerMoney, Y.ZDXF, Y.FWL, NULL "
    "FROM B_CRoom R LEFT JOIN B_CRoomType T ON R.TAut_ID = T.Aut_ID LEFT JOIN B_XF Y ON R.fAut_ID = Y.Aut_ID "
    "WHERE R.R_ID = :rid"
    // the bills
    " UNION ALL SELECT 2, M.Aut_ID, NULL, M.BNo, M.R_ID, M.R_Name, M.X_ID, M.C_Name, M.OpenUser, M.MNum, M.isFinish, "
    "NULL, NULL, M.Total, NULL, NULL, M.X_Date "
    "FROM XFMaster M WHERE M.BNo IN (" KALO_CHOSEN_BILL_NOS ")"
    // their lines
    " UNION ALL SELECT 3, D.Aut_ID, NULL, D.C_ID, D.C_Name, D.Unit, NULL, NULL, NULL, D.No, D.B_TaoCanAut_ID, D.isTaoCan, "
    "D.XFMasterAut_ID, D.Amount, NULL, NULL, NULL "
    "FROM XFDetail D WHERE D.XFMasterAut_ID IN (SELECT Aut_ID FROM XFMaster WHERE BNo IN (" KALO_CHOSEN_BILL_NOS "))"
    // the open shared parties
    " UNION ALL SELECT 4, P.Aut_ID, NULL, P.R_ID, P.X_ID, P.R_Name, P.BNo, P.NR_ID, NULL, P.iType, NULL, NULL, NULL, "
    "NULL, NULL, NULL, NULL "
    "FROM XFDTRoom P WHERE P.R_ID = :rid AND COALESCE(P.isFinish, 0) = 0";
#undef KALO_CHOSEN_BILL_NOS
// The floor's count of each state, for the legend of a filtered board.
const char* const kViewCounts =
    " UNION ALL SELECT 5, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, iType, COUNT(*), NULL, NULL, NULL, NULL, NULL, NULL "
    "FROM B_CRoom GROUP BY iType";
// The names of the table types, which the cells take by their type's key.
const char* const kViewTypes =
    " UNION ALL SELECT 6, Aut_ID, NULL, TName, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL "
    "FROM B_CRoomType";
const char* const kViewOrder = " ORDER BY 3, 2";

TRoomStatus viewCellOf(const QVariantList& r)
{
    TRoomStatus c;
    c.R_ID = r[kCellKeyAt].toString();
    c.TZContent = r[kTextAt + 1].toString();
    c.BNo = r[kTextAt + 2].toString();
    c.GR_ID = r[kTextAt + 3].toString();
    c.iType = int(integerOf(r[kIntAt]));
    c.TAut_ID = integerOf(r[kIntAt + 1]);
    const qint64 flags = integerOf(r[kIntAt + 2]);
    c.isMessage = flags & 1;
    c.isCheck = flags & 2;
    c.isFCheck = flags & 4;
    c.isMorning = flags & 8;
    c.isMoveGo = flags & 16;
    c.isLock = flags & 32;
    c.isClear = flags & 64;
    c.isGroup = flags & 128;
    c.MNum = r[kIntAt + 3].isNull() ? QString() : r[kIntAt + 3].toString();
    return c;
}

// SQLite's order of texts (BINARY: their UTF-8 bytes), which is the order of code points;
// UTF-16 differs from it only where a surrogate meets a character from U+E000 up.
int codePointCompare(const QString& a, const QString& b)
{
    const auto fix = [](char16_t c) { return c >= 0xD800 ? char16_t(c >= 0xE000 ? c - 0x800 : c + 0x2000) : c; };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x != y)
            return fix(x) < fix(y) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The cells as the board query orders them (code, then key), read by SQLite without an
// order: they come in it from the code index, which this checks, and are sorted otherwise.
void putInBoardOrder(QList<TRoomStatus>& cells, const QList<qint64>& keys)
{
    const auto before = [&](qsizetype i, qsizetype j) {
        const int c = codePointCompare(cells[i].R_ID, cells[j].R_ID);
        return c != 0 ? c < 0 : keys[i] < keys[j];
    };
    bool sorted = true;
    for (qsizetype i = 1; i < cells.size() && sorted; ++i)
        sorted = !before(i, i - 1);
    if (sorted)
        return;
    QList<qsizetype> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), before);
    QList<TRoomStatus> out;
    out.reserve(cells.size());
    for (qsizetype i : order)
        out.append(cells[i]);
    cells = std::move(out);
}

struct FieldAt
{
    const char* name;
    int column;
    QMetaType::Type type;   // as the reader of one pane declares it
};

Row rowOf(const QVariantList& r, std::initializer_list<FieldAt> fields)
{
    QSqlRecord rec;
    for (const FieldAt& f : fields) {
        QSqlField field(QString::fromLatin1(f.name), QMetaType(f.type));
        field.setValue(r[f.column]);
        rec.append(field);
    }
    return Row(rec);
}

bool inStates(int state, std::initializer_list<int> states)
{
    for (int s : states)
        if (s == state)
            return true;
    return false;
}

// The bill of a cell is open and still without lines: only then may clearing remove it.
// Compared in the statement itself, so a line saved by another station a moment ago keeps
// the bill.
void removeEmptyBill(Db& db, const QString& bno, const QString& tableCode)
{
    const auto bill = db.one(QStringLiteral("SELECT Aut_ID, isFinish FROM XFMaster WHERE BNo = :bno ORDER BY Aut_ID"),
                             {{":bno", bno}});
    if (!bill)
        return;   // nothing was written for this table yet
    if (bill->flag(QStringLiteral("isFinish")))
        return;   // a closed bill is history and stays
    const qint64 key = bill->integer(QStringLiteral("Aut_ID"));
    const int removed = db.exec(QStringLiteral("DELETE FROM XFMaster WHERE Aut_ID = :id AND COALESCE(isFinish, 0) = 0 "
                                               "AND NOT EXISTS (SELECT 1 FROM XFDetail d WHERE d.XFMasterAut_ID = :id)"),
                                {{":id", key}});
    if (removed == 0)
        throw core::ConflictError(QStringLiteral("房台 %1 的账单 %2 已有点菜记录，不能清台，请刷新后再操作。")
                                      .arg(tableCode, bno));
    db.exec(QStringLiteral("DELETE FROM XFRoom WHERE XFMasterAut_ID = :id OR BNo = :bno"), {{":id", key}, {":bno", bno}});
}

} // namespace

bool floorHasTables(core::Db& db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_CRoom")).toInt() > 0;
}

QList<TRoomStatus> loadRoomCells(Db& db, const BoardFilter& filter)
{
    core::Params params;
    const QString where = filterWhere(filter, params);
    QList<TRoomStatus> cells;
    db.forEachKeptValues(QStringLiteral("SELECT %1 FROM B_CRoom R LEFT JOIN B_CRoomType T ON R.TAut_ID = T.Aut_ID"
                                    "%2 ORDER BY R.R_ID, R.Aut_ID")
                         .arg(kCellColumns, where),
                     params, [&](const QVariantList& r) { cells.append(cellOf(r)); });
    return cells;
}

std::optional<Row> ChosenTableView::bill(const QString& BNo) const
{
    const auto it = bills.constFind(BNo);
    if (it == bills.constEnd())
        return std::nullopt;
    return *it;
}

BoardView loadBoardView(Db& db, const BoardFilter& filter, const QString& chosenR_ID)
{
    BoardView v;
    const bool wholeFloor = filter.kind == BoardFilter::Kind::All;
    if (wholeFloor && chosenR_ID.isEmpty()) {
        v.cells = loadRoomCells(db, filter);
        v.shares = LegendShares(v.cells);
        return v;
    }

    // One statement however many panes the board shows: on PostgreSQL one round trip.
    core::Params params;
    QString sql = QLatin1String(kViewHead);
    sql += QLatin1String(db.isSqlite() ? kViewCellsSqlite : kViewCellsPostgres);
    sql += filterWhere(filter, params);
    if (!chosenR_ID.isEmpty()) {
        sql += QLatin1String(kViewChosen);
        params.append({QStringLiteral(":rid"), chosenR_ID});
        v.chosen.emplace().R_ID = chosenR_ID;
    }
    if (!wholeFloor)
        sql += QLatin1String(kViewCounts);
    sql += QLatin1String(kViewTypes);
    // SQLite would merge the parts row by row through every level of the union, which costs
    // more than the query itself; it gives each part in the order of its plan, and the order
    // asked for is made here (see below). PostgreSQL sorts in the text order of its own
    // collation, which only it knows.
    const bool ordered = !db.isSqlite();
    if (ordered)
        sql += QLatin1String(kViewOrder);

    std::array<int, kBoardStates> counts{};
    int total = 0;
    ChosenTableView* chosen = v.chosen ? &*v.chosen : nullptr;
    auto noteBill = [&](const QString& bno) {
        if (!bno.isEmpty() && !chosen->billNos.contains(bno))
            chosen->billNos.append(bno);
    };
    QList<qint64> cellKeys;
    QList<QVariantList> parts;
    QHash<qint64, QString> typeNames;
    db.forEachKeptValues(sql, params, [&](const QVariantList& r) {
        if (integerOf(r[0]) == PartCell) {
            v.cells.append(viewCellOf(r));
            cellKeys.append(integerOf(r[1]));
        } else {
            parts.append(r);
        }
    });
    if (!ordered)
        putInBoardOrder(v.cells, cellKeys);
    // Each part in the order of its rows' keys, whatever order the engine gave them in.
    std::stable_sort(parts.begin(), parts.end(), [](const QVariantList& a, const QVariantList& b) {
        const qint64 ka = integerOf(a[0]), kb = integerOf(b[0]);
        return ka != kb ? ka < kb : integerOf(a[1]) < integerOf(b[1]);
    });
    for (const QVariantList& r : std::as_const(parts)) {
        switch (integerOf(r[0])) {
        case PartInfo:
            if (!chosen->info)
                chosen->info = rowOf(r, {{"TName", kTextAt, QMetaType::QString},
                                         {"R_ID", kTextAt + 1, QMetaType::QString},
                                         {"TZContent", kTextAt + 2, QMetaType::QString},
                                         {"MNum", kIntAt, QMetaType::Int},
                                         {"XWay", kTextAt + 3, QMetaType::QString},
                                         {"XType", kTextAt + 4, QMetaType::QString},
                                         {"PerMoney", kMoneyAt, QMetaType::Double},
                                         {"ZDXF", kMoneyAt + 1, QMetaType::Double},
                                         {"FWL", kMoneyAt + 2, QMetaType::Double}});
            break;
        case PartBill: {
            const QString bno = r[kTextAt].toString();
            if (!chosen->bills.contains(bno))
                chosen->bills.insert(bno, rowOf(r, {{"Aut_ID", 1, QMetaType::LongLong},
                                                    {"BNo", kTextAt, QMetaType::QString},
                                                    {"R_ID", kTextAt + 1, QMetaType::QString},
                                                    {"R_Name", kTextAt + 2, QMetaType::QString},
                                                    {"X_ID", kTextAt + 3, QMetaType::QString},
                                                    {"X_Date", kDateAt, QMetaType::QDateTime},
                                                    {"C_Name", kTextAt + 4, QMetaType::QString},
                                                    {"MNum", kIntAt, QMetaType::Int},
                                                    {"OpenUser", kTextAt + 5, QMetaType::QString},
                                                    {"isFinish", kIntAt + 1, QMetaType::Int},
                                                    {"Total", kMoneyAt, QMetaType::Double}}));
            break;
        }
        case PartLine:
            chosen->billLines[integerOf(r[kIntAt + 3])].append(rowOf(r, {{"No", kIntAt, QMetaType::Int},
                                                                         {"C_ID", kTextAt, QMetaType::QString},
                                                                         {"C_Name", kTextAt + 1, QMetaType::QString},
                                                                         {"Unit", kTextAt + 2, QMetaType::QString},
                                                                         {"B_TaoCanAut_ID", kIntAt + 1, QMetaType::Int},
                                                                         {"isTaoCan", kIntAt + 2, QMetaType::Int},
                                                                         {"Amount", kMoneyAt, QMetaType::Double}}));
            break;
        case PartParty: {
            TRoomStatus c;
            c.R_ID = r[kTextAt].toString();
            c.TName = r[kTextAt + 1].toString();
            c.TZContent = r[kTextAt + 2].toString();
            c.BNo = r[kTextAt + 3].toString();
            c.GR_ID = r[kTextAt + 4].toString();
            c.iType = int(integerOf(r[kIntAt]));
            chosen->parties.append(c);
            noteBill(c.BNo);
            break;
        }
        case PartType:
            typeNames.insert(integerOf(r[1]), r[kTextAt].toString());
            break;
        case PartCount: {
            const int state = int(integerOf(r[kIntAt]));
            const int n = int(integerOf(r[kIntAt + 1]));
            total += n;
            if (state >= 1 && state <= kBoardStates)
                counts[state - 1] += n;
            break;
        }
        default:
            break;
        }
    }
    for (TRoomStatus& c : v.cells)
        c.TName = typeNames.value(c.TAut_ID);
    if (wholeFloor)
        v.shares = LegendShares(v.cells);
    else
        v.shares = sharesOf(counts, total);
    if (!chosen)
        return v;
    // The chosen table's panes follow the bill its cell names now; a table not on the board
    // (filtered out, or gone) has no panes.
    const TRoomStatus* cell = nullptr;
    for (const TRoomStatus& c : std::as_const(v.cells))
        if (c.R_ID == chosenR_ID) {
            cell = &c;
            break;
        }
    if (!cell) {
        v.chosen.reset();
        return v;
    }
    if (!cell->BNo.isEmpty() && !chosen->billNos.contains(cell->BNo))
        chosen->billNos.prepend(cell->BNo);
    return v;
}

QList<TRoomStatus> loadSharedCells(Db& db, const QString& R_ID)
{
    const Rows rows = db.query(QStringLiteral("SELECT R_ID, X_ID, R_Name, iType, BNo, NR_ID FROM XFDTRoom "
                                              "WHERE R_ID = :rid AND COALESCE(isFinish, 0) = 0 ORDER BY Aut_ID"),
                               {{":rid", R_ID}});
    QList<TRoomStatus> cells;
    for (const Row& r : rows) {
        TRoomStatus c;
        c.R_ID = r.value(0).toString();
        c.TName = r.value(1).toString();
        c.TZContent = r.value(2).toString();
        c.iType = r.value(3).toInt();
        c.BNo = r.value(4).toString();
        c.GR_ID = r.value(5).toString();
        cells.append(c);
    }
    return cells;
}

QList<RoomType> loadRoomTypes(Db& db)
{
    QList<RoomType> types;
    for (const Row& r : db.query(QStringLiteral("SELECT Aut_ID, TName FROM B_CRoomType ORDER BY TypeID, Aut_ID")))
        types.append({r.integer(QStringLiteral("Aut_ID")), r.text(QStringLiteral("TName"))});
    return types;
}

std::optional<qint64> RoomTypeByName(Db& db, const QString& tabText)
{
    const QVariant key = db.scalar(QStringLiteral("SELECT Aut_ID FROM B_CRoomType WHERE TName = :n ORDER BY Aut_ID"),
                                   {{":n", tabText.trimmed()}});
    if (key.isNull())
        return std::nullopt;
    return key.toLongLong();
}

QString roomTypeTabText(const QString& name)
{
    return name.rightJustified(10, QLatin1Char(' '));
}

QString shareCaption(int count, int total)
{
    if (total <= 0)
        return QStringLiteral("%");
    const long share = std::lround(double(count) * 100.0 / double(total));
    return share == 0 ? QStringLiteral("%") : QStringLiteral("%1%").arg(share);
}

std::array<QString, kBoardStates> LegendShares(Db& db)
{
    std::array<int, kBoardStates> counts{};
    int total = 0;
    for (const Row& r : db.query(QStringLiteral("SELECT iType, COUNT(*) AS n FROM B_CRoom GROUP BY iType"))) {
        const int state = r.value(0).toInt();
        const int n = r.value(1).toInt();
        total += n;
        if (state >= 1 && state <= kBoardStates)
            counts[state - 1] += n;
    }
    return sharesOf(counts, total);
}

std::array<QString, kBoardStates> LegendShares(const QList<TRoomStatus>& wholeFloor)
{
    std::array<int, kBoardStates> counts{};
    for (const TRoomStatus& c : wholeFloor)
        if (c.iType >= 1 && c.iType <= kBoardStates)
            ++counts[c.iType - 1];
    return sharesOf(counts, int(wholeFloor.size()));
}

const std::array<LegendPanel, kBoardStates>& legendPanels()
{
    static const std::array<LegendPanel, kBoardStates> panels{{
        {1, "空台"}, {2, "已开台"}, {3, "预订"}, {4, "已点菜"},
        {8, "买单"}, {6, "已结账"}, {7, "开席"}, {5, "菜上齐"},
    }};
    return panels;
}

QString colorPanelName(int state)
{
    return QStringLiteral("P%1").arg(state);
}

std::array<int, kBoardStates> LoadRoomColors(Db& db)
{
    std::array<int, kBoardStates> colors{};
    const Rows rows = db.query(QStringLiteral("SELECT UColor, DColor FROM RoomColor ORDER BY Aut_ID"));
    for (int i = 0; i < kBoardStates && i < rows.size(); ++i) {
        const int user = rows[i].value(0).toInt();
        colors[i] = user != 0 ? user : rows[i].value(1).toInt();
    }
    return colors;
}

void storeRoomColor(Db& db, const QString& panelName, int color)
{
    db.exec(QStringLiteral("UPDATE RoomColor SET UColor = :c WHERE PName = :p"), {{":c", color}, {":p", panelName}});
}

std::optional<Row> loadRoomInfo(Db& db, const QString& R_ID)
{
    return db.one(QStringLiteral("SELECT T.TName, R.R_ID, R.TZContent, R.MNum, Y.XWay, Y.XType, Y.PerMoney, "
                                 "Y.ZDXF, Y.FWL FROM B_CRoom R LEFT JOIN B_CRoomType T ON R.TAut_ID = T.Aut_ID "
                                 "LEFT JOIN B_XF Y ON R.fAut_ID = Y.Aut_ID WHERE R.R_ID = :rid ORDER BY R.Aut_ID"),
                  {{":rid", R_ID}});
}

std::optional<Row> loadCellBill(Db& db, const QString& BNo)
{
    if (BNo.isEmpty())
        return std::nullopt;
    return db.one(QStringLiteral("SELECT Aut_ID, BNo, R_ID, R_Name, X_ID, X_Date, C_Name, MNum, OpenUser, isFinish, Total "
                                 "FROM XFMaster WHERE BNo = :bno ORDER BY Aut_ID"),
                  {{":bno", BNo}});
}

Rows loadBoardPrintTables(Db& db, const BoardFilter& filter)
{
    core::Params params;
    const QString where = filterWhere(filter, params);
    return db.query(QStringLiteral("SELECT R.*, T.TName FROM B_CRoom R LEFT JOIN B_CRoomType T "
                                   "ON R.TAut_ID = T.Aut_ID%1 ORDER BY R.R_ID, R.Aut_ID")
                        .arg(where),
                    params);
}

Rows loadBillLines(Db& db, qint64 billKey)
{
    return db.query(QStringLiteral("SELECT No, C_ID, C_Name, Unit, B_TaoCanAut_ID, isTaoCan, Amount FROM XFDetail "
                                   "WHERE XFMasterAut_ID = :id ORDER BY Aut_ID"),
                    {{":id", billKey}});
}

Rows loadAllBillLines(Db& db, qint64 billKey)
{
    return db.query(QStringLiteral("SELECT * FROM XFDetail WHERE XFMasterAut_ID = :id ORDER BY Aut_ID"), {{":id", billKey}});
}

int commandRight(BoardCommand command)
{
    switch (command) {
    case BoardCommand::Open:
    case BoardCommand::NotifyKitchen:
    case BoardCommand::FollowUp:
        return core::kRightAdd;
    case BoardCommand::Checkout:
        return core::kRightSave;
    case BoardCommand::Preview:
    case BoardCommand::Print:
        return core::kRightPrint;
    case BoardCommand::Order:
    case BoardCommand::Clear:
    case BoardCommand::CancelReservation:
        return 0;
    }
    return 0;
}

bool commandServesState(BoardCommand command, int state)
{
    switch (command) {
    case BoardCommand::Open:
        return inStates(state, {1, 2, 3, 4, 5, 6, 7});
    case BoardCommand::Order:
        return inStates(state, {2, 4, 5});
    case BoardCommand::NotifyKitchen:
        return state == 4;
    case BoardCommand::FollowUp:
        return inStates(state, {4, 5});
    case BoardCommand::Checkout:
        return inStates(state, {4, 5, 6, 8});
    case BoardCommand::Clear:
        return inStates(state, {2, 6});
    case BoardCommand::CancelReservation:
        return state == 3;
    case BoardCommand::Preview:
    case BoardCommand::Print:
        return true;
    }
    return false;
}

PopupItems tablePopup(int state)
{
    PopupItems p;
    switch (state) {
    case 1: p.open = true; break;
    case 2: p.order = p.bill = p.clear = true; break;
    case 3: p.open = p.cancelReservation = true; break;
    case 4: p.order = p.bill = p.notify = p.checkout = true; break;
    case 5: p.order = p.bill = p.checkout = true; break;
    case 6: p.checkout = p.clear = true; break;
    case 7: p.bill = true; break;
    case 8: p.checkout = true; break;
    default: break;
    }
    return p;
}

PopupItems sharedPopup(int state)
{
    PopupItems p;
    if (state == 6) {
        p.clear = true;
        return p;
    }
    p.order = p.bill = p.notify = p.checkout = true;
    p.separator = p.clear = state == 2;
    return p;
}

bool entersByOpening(int state)
{
    return state == core::RoomFree;
}

bool entersByTableBill(int state)
{
    return inStates(state, {2, 4, 5, 6, 7});
}

bool entersByArrival(int state)
{
    return state == core::RoomReserved;
}

bool sharedEntersBill(int state)
{
    return inStates(state, {2, 4, 5, 6, 7});
}

ClearStep clearStep(Db& db, const TRoomStatus& cell)
{
    if (cell.iType == core::RoomCheckedOut)
        return ClearStep::ClearAtOnce;
    if (cell.iType != core::RoomOpened)
        return ClearStep::Nothing;
    return loadSharedCells(db, cell.R_ID).isEmpty() ? ClearStep::AskFirst : ClearStep::SharedPartiesOpen;
}

void clearTable(Db& db, const TRoomStatus& cell)
{
    core::Transaction tx(db);
    // A party that sat down since the board asked would lose its table with the host.
    if (cell.iType == core::RoomOpened && !loadSharedCells(db, cell.R_ID).isEmpty())
        throw core::UserError::numbered(QStringLiteral("1101"));
    // The bill first and then the table, as every change of a bill takes them: a station
    // saving an order for it waits behind this change and then finds the bill gone, or this
    // change waits for the order and then finds lines on the bill.
    lockBillNumber(db, cell.BNo);
    core::SetRoomStatus(db, cell.R_ID, core::KindClear, core::RoomNoState, cell.BNo, cell.seen());
    if (cell.iType == core::RoomOpened && !cell.BNo.isEmpty())
        removeEmptyBill(db, cell.BNo, cell.R_ID);
    tx.commit();
}

void clearSharedParty(Db& db, const TRoomStatus& party, const TRoomStatus& host)
{
    if (host.R_ID.isEmpty() && party.BNo.isEmpty())
        return;
    core::Transaction tx(db);
    lockBillNumber(db, party.BNo);
    core::SetRoomStatus(db, host.R_ID, core::KindClear, core::RoomNoState, party.BNo, host.seen());
    if (!party.BNo.isEmpty())
        removeEmptyBill(db, party.BNo, party.GR_ID.isEmpty() ? host.R_ID : party.GR_ID);
    tx.commit();
}

void cancelReservation(Db& db, const TRoomStatus& cell)
{
    core::SetRoomStatus(db, cell.R_ID, core::KindClear, core::RoomNoState, cell.BNo, cell.seen());
}

} // namespace tableservice
