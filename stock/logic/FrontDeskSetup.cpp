/*
 * Reads the setup tables into sets of PendingRow and writes the edited sets back. Rows that come
 * through readMasterSet hold each value twice, in shown as read and in values for editing, while
 * the new-row functions build Inserted rows that already hold defaults. A save checks and
 * normalises the Inserted and Updated rows first and then hands the whole set to saveMasterRows. A
 * check that throws therefore leaves the database untouched, though rows before the failing one
 * may already be normalised in the caller's set. savePeriods and savePayWaySetup open a
 * transaction of their own, since their statements must succeed or fail together.
 */
#include "stock/logic/FrontDeskSetup.h"

#include "core/logic/Errors.h"
#include "core/logic/Money.h"

#include <optional>

namespace stock {

using core::Db;
using core::Money;
using core::Params;

namespace {

// Latin-1 is enough because column names are plain ASCII; the Chinese captions go through fromUtf8
// instead.
QStringList cols(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names)
        out << QString::fromLatin1(n);
    return out;
}

// Gives the spelling under which the hash already holds the column, since QHash itself compares
// case-sensitively. If a row holds "r_id", asking for "R_ID" gives "r_id", so setIn replaces that
// value instead of adding a second key for the same column. A column not present comes back as
// asked.
QString keyIn(const QHash<QString, QVariant>& values, const QString& column)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.key();
    return column;
}

// A column the row lacks gives an invalid QVariant, which blank() counts as empty.
QVariant valueIn(const QHash<QString, QVariant>& values, const QString& column)
{
    return values.value(keyIn(values, column));
}

void setIn(PendingRow& row, const QString& column, const QVariant& v)
{
    row.values.insert(keyIn(row.values, column), v);
}

bool isMoney(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<Money>();
}

// Money is kept out of the text test: a custom type without a registered text conversion turns
// into an empty string, and a real amount would then pass for blank.
bool blank(const QVariant& v)
{
    return v.isNull() || !v.isValid() || (!isMoney(v) && v.toString().trimmed().isEmpty());
}

// Rows in other states skip the checks, so an untouched row with an old empty field does not block
// a save.
bool changes(const PendingRow& row)
{
    return row.state == PendingRow::State::Inserted || row.state == PendingRow::State::Updated;
}

// An amount the operator typed: empty gives `empty` (none: stays empty), anything else must
// read as a number of 0 or more.
QVariant amountOf(const QVariant& v, const QString& caption, std::optional<Money> empty)
{
    // The blank test comes before parsing, so "  " gives 0 when `empty` is Money() and an invalid
    // QVariant when it is nullopt.
    Money m;
    if (blank(v))
        return empty ? QVariant::fromValue(*empty) : QVariant();
    if (isMoney(v))
        m = v.value<Money>();
    else if (!Money::tryParse(v.toString().trimmed(), &m))
        throw core::UserError(QStringLiteral("%1“%2”不是数字").arg(caption, v.toString()));
    // Tested after both branches, so a value that arrives as Money obeys the same limit as typed
    // text.
    if (m.isNegative())
        throw core::UserError(QStringLiteral("%1不能小于0").arg(caption));
    return QVariant::fromValue(m);
}

// Afterwards each listed column of a changed row holds a Money, or stays empty when `empty` is
// nullopt. A listed column the row did not have is added by setIn.
void normaliseAmounts(QList<PendingRow>& rows, const QList<std::pair<const char*, const char*>>& amounts,
                      std::optional<Money> empty)
{
    for (PendingRow& r : rows) {
        if (!changes(r))
            continue;
        for (const auto& [column, caption] : amounts) {
            const QString c = QString::fromLatin1(column);
            setIn(r, c, amountOf(valueIn(r.values, c), QString::fromUtf8(caption), empty));
        }
    }
}

// Text of spaces alone and a missing column both count as empty. The value is only tested, not
// trimmed, so a caller that wants trimmed text must store it itself.
void requireText(const QList<PendingRow>& rows, const char* column, const char* caption)
{
    for (const PendingRow& r : rows)
        if (changes(r) && valueIn(r.values, QString::fromLatin1(column)).toString().trimmed().isEmpty())
            throw core::UserError(QStringLiteral("%1不能为空").arg(QString::fromUtf8(caption)));
}

// Only `editable` of a dish may be written from these screens; the rest is put back as read.
void keepOnly(QList<PendingRow>& rows, const QStringList& editable)
{
    // Only Updated rows are put back, because their shown values are what was read. With TCTotal
    // as the one editable column, an edited C_Name returns to its old text and the new TCTotal
    // stays. The lookup in shown is case-sensitive, so both hashes must spell their keys alike, as
    // readMasterSet makes them; a key missing from shown becomes an invalid value.
    for (PendingRow& r : rows) {
        if (r.state != PendingRow::State::Updated)
            continue;
        for (auto it = r.values.begin(); it != r.values.end(); ++it) {
            bool allowed = false;
            for (const QString& e : editable)
                allowed = allowed || it.key().compare(e, Qt::CaseInsensitive) == 0;
            if (!allowed)
                it.value() = r.shown.value(it.key());
        }
    }
}

// Used both for the zeros of a new type and for the checks on saving, so a column added here gets
// both. The caption is the name shown in error messages.
const QList<std::pair<const char*, const char*>> kWayAmounts = {
    {"PerMoney", "茶位费"},     {"ZDXF", "最低消费"},         {"FWL", "服务费%"},
    {"RoomMoney", "小时房费"},  {"YJDE", "业绩定额"},         {"YDDETC", "预定定额提成%"},
    {"YDCETC", "预定超额提成%"}, {"ZDDETC", "指定定额提成%"}, {"ZDCETC", "指定超额提成%"},
    {"LWDETC", "领位定额提成%"}, {"LWCETC", "领位超额提成%"},
};

} // namespace

// Table and column names cannot be bound as parameters, so they pass through the checked
// functions. `where` and `order` enter the SQL as given: callers pass fixed text there and bind
// values through `params`, as readPeriods does with :w.
QList<PendingRow> readMasterSet(Db& db, const QString& table, const QStringList& columns, const QString& where,
                                const Params& params, const QString& order)
{
    const QString t = db.checkedTable(table);
    QStringList checked;
    for (const QString& c : columns)
        checked << db.checkedColumn(t, c);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(checked.join(QStringLiteral(", ")), t);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    QList<PendingRow> out;
    for (const core::Row& r : db.query(sql, params)) {
        PendingRow p;
        // The key is read by name, so `columns` must include Aut_ID.
        p.key = r.integer(QStringLiteral("Aut_ID"));
        // Values are taken by position, which works because the SELECT list follows the order of
        // `columns`. The hash keys keep the caller's spelling.
        for (int i = 0; i < columns.size(); ++i) {
            p.shown.insert(columns.at(i), r.value(i));
            p.values.insert(columns.at(i), r.value(i));
        }
        out.append(p);
    }
    return out;
}

// ---------------------------------------------------------------- consumption types and periods

QStringList consumptionTypeColumns()
{
    return cols({"Aut_ID", "X_ID", "XWay", "PerMoney", "XType", "ZDXF", "FWL", "RoomMoney", "YJDE", "YDDETC", "YDCETC",
                 "ZDDETC", "ZDCETC", "LWDETC", "LWCETC"});
}

QList<PendingRow> readConsumptionTypes(Db& db)
{
    return readMasterSet(db, QStringLiteral("B_XF"), consumptionTypeColumns(), {}, {}, QStringLiteral("X_ID, Aut_ID"));
}

PendingRow newConsumptionType()
{
    PendingRow r;
    r.state = PendingRow::State::Inserted;
    // The nulls go in first so a new row has the same columns as one that was read; the inserts
    // below then replace some of them.
    for (const QString& c : consumptionTypeColumns())
        r.values.insert(c, QVariant());
    for (const auto& [column, caption] : kWayAmounts)
        r.values.insert(QString::fromLatin1(column), QVariant::fromValue(Money()));
    r.values.insert(QStringLiteral("XType"), QString());
    return r;
}

QStringList consumptionKinds()
{
    return {QStringLiteral("正常消费"), QStringLiteral("喝茶消费"), QStringLiteral("包厢消费"), QStringLiteral("按时消费"),
            QStringLiteral("其它消费")};
}

// An emptied amount is stored as 0, not null.
void saveConsumptionTypes(Db& db, QList<PendingRow>& rows)
{
    requireText(rows, "X_ID", "编号");
    normaliseAmounts(rows, kWayAmounts, Money());
    saveMasterRows(db, QStringLiteral("B_XF"), QStringLiteral("X_ID"), rows);
}

QStringList periodColumns()
{
    return cols({"Aut_ID", "B_XFAut_ID", "XBDate", "XDType", "XEDate", "XPrice"});
}

QList<PendingRow> readPeriods(Db& db, qint64 wayKey)
{
    return readMasterSet(db, QStringLiteral("B_XFTime"), periodColumns(), QStringLiteral("B_XFAut_ID = :w"),
                         {{QStringLiteral(":w"), wayKey}});
}

// XBDate and XEDate stay null, so savePeriods refuses the new row until both times are entered.
PendingRow newPeriod(qint64 wayKey)
{
    if (wayKey <= 0)
        throw core::UserError::numbered(1147);
    PendingRow r;
    r.state = PendingRow::State::Inserted;
    for (const QString& c : periodColumns())
        r.values.insert(c, QVariant());
    r.values.insert(QStringLiteral("B_XFAut_ID"), wayKey);
    r.values.insert(QStringLiteral("XDType"), QStringLiteral("当天"));
    r.values.insert(QStringLiteral("XPrice"), QVariant::fromValue(Money()));
    return r;
}

// With one shared date, stored values compare by time of day alone: 09:30 sorts before 18:00
// whatever day they were entered.
QDateTime periodDateTime(const QTime& time)
{
    return QDateTime(QDate(1899, 12, 30), time);
}

void savePeriods(Db& db, qint64 wayKey, QList<PendingRow>& rows)
{
    if (wayKey <= 0)
        throw core::UserError::numbered(1147);
    for (PendingRow& r : rows) {
        if (!changes(r))
            continue;
        // The parent key is set on each changed row, so whatever key the row carried, it is saved
        // under `wayKey`.
        setIn(r, QStringLiteral("B_XFAut_ID"), wayKey);
        for (const auto& [column, caption] : {std::pair{"XBDate", "开始时段"}, {"XEDate", "结束时段"}}) {
            const QString c = QString::fromLatin1(column);
            const QVariant v = valueIn(r.values, c);
            // Three forms are tried in turn: a QTime, a database date-time, then "HH:mm" text. A
            // null skips the second, fails the third as empty text and ends in the message below.
            QTime t = v.metaType().id() == QMetaType::QTime ? v.toTime() : QTime();
            if (!t.isValid() && !v.isNull())
                t = core::parseDbDateTime(v).time();
            if (!t.isValid())
                t = QTime::fromString(v.toString().trimmed(), QStringLiteral("HH:mm"));
            if (!t.isValid())
                throw core::UserError(QStringLiteral("请输入%1（时:分）").arg(QString::fromUtf8(caption)));
            // Seconds are dropped: 18:30:45 is stored as 18:30.
            setIn(r, c, periodDateTime(QTime(t.hour(), t.minute())));
        }
        const QString kind = valueIn(r.values, QStringLiteral("XDType")).toString().trimmed();
        if (kind != QStringLiteral("当天") && kind != QStringLiteral("次日"))
            throw core::UserError(QStringLiteral("限制只能是“当天”或“次日”"));
        // The trimmed text is written back, so " 次日 " is stored as "次日".
        setIn(r, QStringLiteral("XDType"), kind);
    }
    normaliseAmounts(rows, {{"XPrice", "房费"}}, Money());
    // Opened before the UPDATE so that the row lock lasts until the commit. The UPDATE sets the
    // key to itself, so only its lock and its row count matter: 0 rows means the type is gone.
    core::Transaction tx(db);
    // The type's row is held so a period never outlives a type another station deletes.
    if (db.exec(QStringLiteral("UPDATE B_XF SET Aut_ID = Aut_ID WHERE Aut_ID = :w"), {{QStringLiteral(":w"), wayKey}}) == 0)
        throw core::ConflictError(core::kChangedMeanwhile);
    saveMasterRows(db, QStringLiteral("B_XFTime"), QString(), rows);
    tx.commit();
}

// ---------------------------------------------------------------- table types and tables

QList<PendingRow> readTableTypes(Db& db)
{
    return readMasterSet(db, QStringLiteral("B_CRoomType"), cols({"Aut_ID", "TypeID", "TName"}), {}, {},
                         QStringLiteral("TypeID, Aut_ID"));
}

void saveTableTypes(Db& db, QList<PendingRow>& rows)
{
    requireText(rows, "TName", "类型");
    saveMasterRows(db, QStringLiteral("B_CRoomType"), QStringLiteral("TypeID"), rows);
}

// iType and BNo are left out, so a set from readTables does not carry the state columns that
// saveTables removes.
QStringList tableColumns()
{
    return cols({"Aut_ID", "R_ID", "TZContent", "MNum", "Remark", "TAut_ID", "fAut_ID"});
}

QList<PendingRow> readTables(Db& db)
{
    return readMasterSet(db, QStringLiteral("B_CRoom"), tableColumns(), {}, {}, QStringLiteral("R_ID, Aut_ID"));
}

PendingRow newTable(qint64 tableTypeKey, qint64 wayKey)
{
    if (tableTypeKey <= 0)
        throw core::UserError::numbered(1121);
    PendingRow r;
    r.state = PendingRow::State::Inserted;
    for (const QString& c : tableColumns())
        r.values.insert(c, QVariant());
    r.values.insert(QStringLiteral("MNum"), 8);
    r.values.insert(QStringLiteral("TAut_ID"), tableTypeKey);
    // The consumption type is optional, unlike the table type: a key of 0 or less leaves fAut_ID
    // null.
    r.values.insert(QStringLiteral("fAut_ID"), wayKey > 0 ? QVariant(wayKey) : QVariant());
    return r;
}

void saveTables(Db& db, QList<PendingRow>& rows)
{
    requireText(rows, "R_ID", "房号");
    for (PendingRow& r : rows) {
        if (!changes(r))
            continue;
        // The table's state belongs to the state machine: a setup save never writes it.
        for (const char* state : {"iType", "BNo"})
            r.values.remove(keyIn(r.values, QString::fromLatin1(state)));
        // requireText has already refused blank numbers, so the trimmed text is not empty. " A1 "
        // becomes "A1", the form that joins by table number need.
        setIn(r, QStringLiteral("R_ID"), valueIn(r.values, QStringLiteral("R_ID")).toString().trimmed());
        const QVariant seats = valueIn(r.values, QStringLiteral("MNum"));
        // An empty seat count is allowed and left as it is.
        if (!blank(seats)) {
            bool ok = isMoney(seats);
            // raw() counts in units of 1/Scale, so the division drops any fraction: a Money of
            // 8.50 gives 8. Typed text must be a whole number, so "8.5" is refused.
            const int n = ok ? int(seats.value<Money>().raw() / Money::Scale) : seats.toString().trimmed().toInt(&ok);
            if (!ok || n < 0)
                throw core::UserError(QStringLiteral("人数“%1”不是有效的数字").arg(seats.toString()));
            setIn(r, QStringLiteral("MNum"), n);
        }
    }
    saveMasterRows(db, QStringLiteral("B_CRoom"), QStringLiteral("R_ID"), rows);
}

// ---------------------------------------------------------------- pay ways and addresses

QList<PendingRow> readPayWays(Db& db)
{
    return readMasterSet(db, QStringLiteral("B_PayWay"), cols({"Aut_ID", "P_ID", "PName", "Rate", "Remark"}), {}, {},
                         QStringLiteral("P_ID, Aut_ID"));
}

PendingRow newPayWay()
{
    PendingRow r;
    r.state = PendingRow::State::Inserted;
    for (const QString& c : cols({"Aut_ID", "P_ID", "PName", "Rate", "Remark"}))
        r.values.insert(c, QVariant());
    // The same rate that savePayWaySetup fills in for an empty one.
    r.values.insert(QStringLiteral("Rate"), QVariant::fromValue(Money::fromInt(1)));
    return r;
}

QList<PendingRow> readAddresses(Db& db)
{
    return readMasterSet(db, QStringLiteral("B_Address"), cols({"Aut_ID", "CAddress", "Remark"}));
}

QList<PendingRow> readAddressPhones(Db& db)
{
    return readMasterSet(db, QStringLiteral("B_AddressTel"), cols({"Aut_ID", "CTel", "CAddress", "Remark"}));
}

void savePayWaySetup(Db& db, QList<PendingRow>& payWays, QList<PendingRow>& addresses, QList<PendingRow>& phones)
{
    // The writer settles its own rows as it goes; copies keep the screen's sets as they were
    // until all three are written.
    QList<PendingRow> ways = payWays, addr = addresses, tel = phones;
    requireText(ways, "PName", "付款内容");
    // The checks run on the copies and before the transaction, so a refused rate changes neither
    // the database nor the caller's sets.
    normaliseAmounts(ways, {{"Rate", "汇率"}}, Money::fromInt(1));
    // normaliseAmounts accepts 0, so it is refused here: an empty rate has already become 1, while
    // a typed "0" arrives as Money 0 and throws. Each changed row holds a Money by now, which
    // makes the comparison valid.
    for (const PendingRow& r : ways)
        if (changes(r) && valueIn(r.values, QStringLiteral("Rate")).value<Money>() == Money())
            throw core::UserError(QStringLiteral("汇率必须大于0"));
    core::Transaction tx(db);
    saveMasterRows(db, QStringLiteral("B_PayWay"), QStringLiteral("P_ID"), ways);
    saveMasterRows(db, QStringLiteral("B_Address"), QString(), addr);
    saveMasterRows(db, QStringLiteral("B_AddressTel"), QString(), tel);
    tx.commit();
    // Handed back only after the commit; an exception before this point leaves the caller's rows
    // pending, ready for another save.
    payWays = ways;
    addresses = addr;
    phones = tel;
}

// ---------------------------------------------------------------- remarks and memos

QList<PendingRow> readBillRemarks(Db& db)
{
    return readMasterSet(db, QStringLiteral("B_BillRemrak"), cols({"Aut_ID", "BR_ID", "BRWay"}), {}, {},
                         QStringLiteral("BR_ID, Aut_ID"));
}

void saveBillRemarks(Db& db, QList<PendingRow>& rows)
{
    requireText(rows, "BRWay", "单据备注");
    saveMasterRows(db, QStringLiteral("B_BillRemrak"), QStringLiteral("BR_ID"), rows);
}

// newMemo and saveMemos both test against this list, so a kind must be added here before it can be
// saved.
QStringList memoKinds()
{
    return {QStringLiteral("赠送"), QStringLiteral("折扣"), QStringLiteral("退菜"), QStringLiteral("作废")};
}

QList<PendingRow> readMemos(Db& db)
{
    return readMasterSet(db, QStringLiteral("B_Memo"), cols({"Aut_ID", "mType", "Memo"}));
}

PendingRow newMemo(const QString& kind)
{
    PendingRow r;
    r.state = PendingRow::State::Inserted;
    r.values.insert(QStringLiteral("Aut_ID"), QVariant());
    r.values.insert(QStringLiteral("mType"), memoKinds().contains(kind) ? kind : QStringLiteral("赠送"));
    r.values.insert(QStringLiteral("Memo"), QVariant());
    return r;
}

void saveMemos(Db& db, QList<PendingRow>& rows)
{
    requireText(rows, "Memo", "备注内容");
    // The kind is compared exactly, without trimming, so "折扣 " with a trailing space is refused.
    for (const PendingRow& r : rows)
        if (changes(r) && !memoKinds().contains(valueIn(r.values, QStringLiteral("mType")).toString()))
            throw core::UserError(QStringLiteral("类别只能是：%1").arg(memoKinds().join(QStringLiteral("、"))));
    saveMasterRows(db, QStringLiteral("B_Memo"), QString(), rows);
}

// ---------------------------------------------------------------- daily values of dishes

core::Rows dishCategories(Db& db)
{
    return db.query(QStringLiteral("SELECT Aut_ID, ID, TName FROM B_ChuPinType ORDER BY ID, Aut_ID"));
}

core::Rows dishesOnSale(Db& db, qint64 categoryKey)
{
    // COALESCE makes a null isGQ count as not sold out.
    return db.query(QStringLiteral("SELECT Aut_ID, C_ID, C_Name, isGQ, GQTime FROM B_ChuPin "
                                   "WHERE COALESCE(isGQ, 0) = 0 AND B_ChuPinTypeAut_ID = :t ORDER BY C_ID, Aut_ID"),
                    {{QStringLiteral(":t"), categoryKey}});
}

namespace {
QStringList dishValueColumns(bool commission)
{
    // The code, name and units let the operator recognise the dish; the two saves below put them
    // back as read before writing.
    QStringList c = cols({"Aut_ID", "C_ID", "C_Name", "Unit1", "UPrice1", "Unit2", "UPrice2", "Unit3", "UPrice3"});
    if (commission)
        c << QStringLiteral("TCTotal");
    return c;
}
} // namespace

QList<PendingRow> readMarketPrices(Db& db)
{
    // A null isStop counts as not stopped, but a null isSJ leaves the dish out, since NULL = 1 is
    // not true in SQL.
    return readMasterSet(db, QStringLiteral("B_ChuPin"), dishValueColumns(false),
                         QStringLiteral("isSJ = 1 AND COALESCE(isStop, 0) = 0"), {}, QStringLiteral("C_ID, Aut_ID"));
}

QList<PendingRow> readCommissions(Db& db)
{
    return readMasterSet(db, QStringLiteral("B_ChuPin"), dishValueColumns(true),
                         QStringLiteral("isTC = 1 AND COALESCE(isStop, 0) = 0"), {}, QStringLiteral("C_ID, Aut_ID"));
}

void saveMarketPrices(Db& db, QList<PendingRow>& rows)
{
    keepOnly(rows, cols({"UPrice1", "UPrice2", "UPrice3"}));
    // With nullopt a cleared price stays empty instead of becoming 0, so a unit without a price
    // remains distinct from one priced at 0.
    normaliseAmounts(rows, {{"UPrice1", "小单位时价"}, {"UPrice2", "中单位时价"}, {"UPrice3", "大单位时价"}}, std::nullopt);
    saveMasterRows(db, QStringLiteral("B_ChuPin"), QString(), rows);
}

void saveCommissions(Db& db, QList<PendingRow>& rows)
{
    // The unit prices are in this set for reading only: an edit to UPrice1 is undone here, and
    // TCTotal alone goes on to the amount check.
    keepOnly(rows, cols({"TCTotal"}));
    normaliseAmounts(rows, {{"TCTotal", "提成金额"}}, std::nullopt);
    saveMasterRows(db, QStringLiteral("B_ChuPin"), QString(), rows);
}

} // namespace stock
