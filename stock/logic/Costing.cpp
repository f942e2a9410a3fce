#include "stock/logic/Costing.h"

#include "core/logic/Errors.h"
#include "core/logic/Procedures.h"
#include "stock/logic/StockPosting.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QThread>

namespace stock {

using core::Db;
using core::Money;
using core::mulHalfEven;

namespace {

// A bill waits for costing while it is closed, neither merged nor voided (kind 1) and not
// costed yet.
const QString kWaiting = QStringLiteral("m.isFinish = 1 AND COALESCE(m.KType, 0) <> 1 AND COALESCE(m.isCal, 0) = 0");

// A recipe unit converts to its material's first unit: the first unit itself (or no unit,
// as old recipes have), else the second or third unit with its rate.
const QString kUnitKnown = QStringLiteral(
    "(COALESCE(b.G_Unit, '') = '' OR b.G_Unit = g.Unit1 OR (b.G_Unit = g.Unit2 AND g.Rate2 > 0) "
    "OR (b.G_Unit = g.Unit3 AND g.Rate3 > 0))");

// The rate of a recipe unit to the material's first unit; `v` holds the material's Unit1,
// Unit2, Unit3, Rate2 and Rate3 from `unit1` on. False for a unit the material lacks.
bool recipeRate(const QString& unit, const QVariantList& v, int unit1, Money* rate)
{
    if (unit.isEmpty() || unit == v.at(unit1).toString()) {
        *rate = Money::fromInt(1);
        return true;
    }
    for (int i : {1, 2}) {
        const Money r = Money::fromVariant(v.at(unit1 + 2 + i));
        if (unit == v.at(unit1 + i).toString() && r > Money()) {
            *rate = r;
            return true;
        }
    }
    return false;
}

QString inList(const QList<qint64>& keys, core::Params* params)
{
    QStringList names;
    for (int i = 0; i < keys.size(); ++i) {
        names << QStringLiteral(":b%1").arg(i);
        params->append({names.last(), keys.at(i)});
    }
    return names.join(QLatin1Char(','));
}

// The rows of the incomplete-data list, one per dish, unit sold and fault.
class IncompleteList
{
public:
    void add(const QVariant& code, const QVariant& name, const QVariant& unit, const QVariant& kitchen,
             const QVariant& storeCode, const QVariant& storeName, const QString& reason)
    {
        const QString key = QStringList{code.toString(), unit.toString(), reason}.join(QChar(1));
        if (m_seen.contains(key))
            return;
        m_seen.insert(key);
        m_rows << core::makeRow({{QStringLiteral("C_ID"), code}, {QStringLiteral("CC_Name"), name},
                                 {QStringLiteral("Unit"), unit}, {QStringLiteral("DepCName"), kitchen},
                                 {QStringLiteral("S_ID"), storeCode}, {QStringLiteral("S_Name"), storeName},
                                 {QStringLiteral("Reason"), reason}});
    }
    static QString noStore(bool kitchenFound, bool storeFound)
    {
        return !kitchenFound ? QStringLiteral("出品没有所属出品部门")
             : !storeFound   ? QStringLiteral("出品部门没有所属仓库")
                             : QStringLiteral("仓库没有编号");
    }
    static QString badUnit(bool materialFound, const QString& material, const QString& unit)
    {
        return !materialFound ? QStringLiteral("用料“%1”已不存在").arg(material)
                              : QStringLiteral("用料“%1”没有单位“%2”").arg(material, unit);
    }
    const core::Rows& rows() const { return m_rows; }

private:
    core::Rows m_rows;
    QSet<QString> m_seen;
};

core::Rows incompleteRows(Db& db, const QString& bills, const core::Params& params)
{
    const QString from = QStringLiteral(
        "FROM XFMaster m JOIN XFDetail d ON d.XFMasterAut_ID = m.Aut_ID "
        "JOIN B_ChuPin c ON c.Aut_ID = d.B_ChuPinAut_ID "
        "LEFT JOIN B_DepartMentChuPin k ON k.Aut_ID = c.B_DepartMentChuPinAut_ID "
        "LEFT JOIN B_Store s ON s.Aut_ID = k.B_StoreAut_ID ");
    // Set-meal header lines name a set meal, not a dish.
    const QString where = QStringLiteral("WHERE %1 AND COALESCE(d.isTaoCan, 0) = 0 ").arg(bills);
    const QString shown = QStringLiteral("c.C_ID AS C_ID, c.C_Name AS CC_Name, d.Unit AS Unit, k.DepCName AS DepCName, "
                                         "s.S_ID AS S_ID, s.S_Name AS S_Name");
    IncompleteList out;
    auto add = [&](const core::Row& r, const QString& reason) {
        out.add(r.value("C_ID"), r.value("CC_Name"), r.value("Unit"), r.value("DepCName"), r.value("S_ID"),
                r.value("S_Name"), reason);
    };
    // The faulty dishes are found first, among the few dishes, and then their lines: a
    // year's lines are read only through the index of their dish, and not at all when no
    // dish is faulty.
    auto dishes = [&](const QString& sql) {
        QVariantList keys;
        db.forEachValues(sql, {}, [&](QVariantList& v) { keys << v.at(0); });
        return keys;
    };
    const QVariantList withoutStore = dishes(QStringLiteral(
        "SELECT c2.Aut_ID FROM B_ChuPin c2 "
        "LEFT JOIN B_DepartMentChuPin k2 ON k2.Aut_ID = c2.B_DepartMentChuPinAut_ID "
        "LEFT JOIN B_Store s2 ON s2.Aut_ID = k2.B_StoreAut_ID "
        "WHERE (c2.isStore = 1 OR EXISTS (SELECT 1 FROM B_ChuPinBOM b WHERE b.CAut_ID = c2.Aut_ID)) "
        "AND COALESCE(s2.S_ID, '') = '' ORDER BY 1"));
    const QVariantList withBadUnit = dishes(QStringLiteral(
        "SELECT DISTINCT b.CAut_ID FROM B_ChuPinBOM b LEFT JOIN B_ChuPin g ON g.Aut_ID = b.B_ChuPinAut_ID "
        "WHERE g.Aut_ID IS NULL OR NOT %1 ORDER BY 1").arg(kUnitKnown));
    if (!withoutStore.isEmpty()) {
        core::Params p = params;
        const QString keys = core::inListPlaceholders(QStringLiteral("dish"), withoutStore, p);
        const core::Rows noStore = db.query(
            QStringLiteral("SELECT DISTINCT %1, k.Aut_ID AS DepKey, s.Aut_ID AS StoreKey %2 %3"
                           "AND d.B_ChuPinAut_ID IN (%4) ORDER BY 1, 3").arg(shown, from, where, keys),
            p);
        for (const core::Row& r : noStore)
            add(r, IncompleteList::noStore(!r.isNull("DepKey"), !r.isNull("StoreKey")));
    }
    if (withBadUnit.isEmpty())
        return out.rows();
    core::Params p = params;
    const QString keys = core::inListPlaceholders(QStringLiteral("dish"), withBadUnit, p);
    const core::Rows units = db.query(
        QStringLiteral("SELECT DISTINCT %1, b.G_Name AS GName, b.G_Unit AS GUnit, g.Aut_ID AS GKey %2"
                       "JOIN B_ChuPinBOM b ON b.CAut_ID = c.Aut_ID LEFT JOIN B_ChuPin g ON g.Aut_ID = b.B_ChuPinAut_ID "
                       "%3 AND (g.Aut_ID IS NULL OR NOT %4) AND d.B_ChuPinAut_ID IN (%5) ORDER BY 1, 3")
            .arg(shown, from, where, kUnitKnown, keys),
        p);
    for (const core::Row& r : units)
        add(r, IncompleteList::badUnit(!r.isNull("GKey"), r.text("GName"), r.text("GUnit")));
    return out.rows();
}

struct StockKey
{
    qint64 store = 0;
    qint64 goods = 0;
    friend bool operator<(const StockKey& a, const StockKey& b)
    {
        return a.store != b.store ? a.store < b.store : a.goods < b.goods;
    }
};

// Deductions summed per store and material and applied in key order, so two runs (or a
// run and a posting) take the rows' locks in one order.
void deduct(Db& db, const QMap<StockKey, Money>& amounts)
{
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it)
        addStoreQuantities(db, it.key().store, it.key().goods, -it.value(), {}, {});
}

// The cost price of a dish in the unit it was sold in; null for a unit it does not have.
QVariant unitCostPrice(const QString& unit, const QString& u1, const QString& u2, const QString& u3, Money price,
                       Money rate2, Money rate3)
{
    if (unit == u1)
        return QVariant::fromValue(price);
    if (unit == u2)
        return QVariant::fromValue(mulHalfEven(price, rate2));
    if (unit == u3)
        return QVariant::fromValue(mulHalfEven(price, rate3));
    return {};
}

const QStringList& placeholders(int rows, int columns);

// A VALUES list of `rows` rows of the placeholders, its first row cast to the columns'
// types, by which PostgreSQL types the whole list. Made once per size and types: a run
// binds the same few lists again and again.
const QString& valuesText(int rows, const QStringList& types)
{
    thread_local QHash<QString, QString> made;
    QString& text = made[QString::number(rows) + QLatin1Char('|') + types.join(QLatin1Char(','))];
    if (!text.isEmpty())
        return text;
    const int columns = int(types.size());
    const QStringList& names = placeholders(rows, columns);
    for (int r = 0; r < rows; ++r) {
        text += r == 0 ? QLatin1String("(") : QLatin1String(",(");
        for (int c = 0; c < columns; ++c) {
            const QString& v = names.at(r * columns + c);
            if (c > 0)
                text += QLatin1Char(',');
            text += r == 0 ? QStringLiteral("CAST(%1 AS %2)").arg(v, types.at(c)) : v;
        }
        text += QLatin1Char(')');
    }
    return text;
}

// The lists of values are padded to a power of two with rows of a line that cannot exist,
// which join nothing: a run then prepares a handful of statements and keeps them.
constexpr qint64 kNoLine = -1;

int paddedCount(int rows)
{
    int n = 16;
    while (n < rows)
        n *= 2;
    return n;
}

// A material row: the bill line, the recipe line (0: the dish itself, kept in stock) and
// the quantity in the material's first unit. A line's rows come in recipe-line order, the
// dish's own first.
struct MaterialRow
{
    qint64 line = 0;
    qint64 recipe = 0;
    Money amount;
};

constexpr int kRowsPerInsert = 1024;

// The rows go many to a statement with only what was worked out here; the names, units
// and stores come from the same rows the quantities were worked out from, in the same
// transaction. A year of sales is a million rows. They are written in the order they were
// worked out: the bill's date, its line, the recipe line.
void insertMaterialRows(Db& db, const QList<MaterialRow>& rows)
{
    for (int first = 0; first < rows.size(); first += kRowsPerInsert) {
        const int used = std::min<int>(kRowsPerInsert, int(rows.size()) - first);
        const int n = paddedCount(used);
        const QStringList& names = placeholders(n, 3);
        const QString& tuples = valuesText(n, {QStringLiteral("BIGINT"), QStringLiteral("BIGINT"),
                                               QStringLiteral("DECIMAL(19,4)")});
        core::Params params;
        params.reserve(n * 3);
        for (int r = 0; r < n; ++r) {
            const MaterialRow row = r < used ? rows.at(first + r) : MaterialRow{kNoLine, 0, {}};
            const QString* v = &names.at(r * 3);
            params.append({v[0], row.line});
            params.append({v[1], row.recipe});
            params.append({v[2], QVariant::fromValue(row.amount)});
        }
        db.execKept(QStringLiteral(
            "INSERT INTO tmpBOMStore (BillAut_ID, X_Date, B_ChuPinAut_ID, CC_ID, CC_Name, Unit, CAmount, "
            "B_ChuPinTypeAut_ID, B_DepartMentChuPinAut_ID, B_StoreAut_ID, S_ID, S_Name, GAut_ID, G_ID, G_Name, G_Unit, "
            "GAmount, isCal) "
            "SELECT d.Aut_ID, m.X_Date, c.Aut_ID, c.C_ID, "
            "CASE WHEN COALESCE(c.C_ID, '') = '' THEN NULL ELSE c.C_Name END, "
            "CASE WHEN COALESCE(c.C_ID, '') = '' THEN NULL ELSE d.Unit END, "
            "COALESCE(d.Amount, 0) - COALESCE(d.TuiAmount, 0) - COALESCE(d.FeiAmount, 0), "
            "c.B_ChuPinTypeAut_ID, c.B_DepartMentChuPinAut_ID, k.B_StoreAut_ID, s.S_ID, s.S_Name, "
            "CASE WHEN b.Aut_ID IS NULL THEN c.Aut_ID ELSE b.B_ChuPinAut_ID END, "
            "CASE WHEN b.Aut_ID IS NULL THEN c.C_ID ELSE b.G_ID END, "
            "CASE WHEN b.Aut_ID IS NULL THEN c.C_Name ELSE b.G_Name END, "
            "CASE WHEN b.Aut_ID IS NULL THEN c.Unit1 ELSE g.Unit1 END, v.column3, 1 "
            "FROM (VALUES %1) AS v JOIN XFDetail d ON d.Aut_ID = v.column1 "
            "JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID JOIN B_ChuPin c ON c.Aut_ID = d.B_ChuPinAut_ID "
            "LEFT JOIN B_DepartMentChuPin k ON k.Aut_ID = c.B_DepartMentChuPinAut_ID "
            "LEFT JOIN B_Store s ON s.Aut_ID = k.B_StoreAut_ID "
            "LEFT JOIN B_ChuPinBOM b ON b.Aut_ID = v.column2 LEFT JOIN B_ChuPin g ON g.Aut_ID = b.B_ChuPinAut_ID "
            "ORDER BY m.X_Date, d.Aut_ID, v.column2").arg(tuples),
                    params);
    }
}

struct LineCost
{
    qint64 line = 0;
    Money consumed;
    Money total;          // the materials at their cost prices
    bool hasRows = false;
    QVariant price;       // as stored
    QVariant fallback;    // the dish's cost price in the unit sold
};

const QStringList& placeholders(int rows, int columns)
{
    // Named once: a run binds millions of values.
    thread_local QHash<int, QStringList> made;
    QStringList& names = made[rows * 1000 + columns];
    if (names.isEmpty())
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                names << QStringLiteral(":v%1_%2").arg(r).arg(c);
    return names;
}

constexpr int kPricesPerUpdate = 1024;

void writeLinePrices(Db& db, const QList<LineCost>& lines)
{
    QList<std::pair<qint64, QVariant>> changed;
    for (const LineCost& l : lines) {
        QVariant price;
        if (l.hasRows)
            price = QVariant::fromValue(l.consumed.isZero() ? Money() : core::divHalfEven(l.total, l.consumed, 4));
        else
            price = l.price;
        // A line left without a cost (nothing consumed, no recipe) takes the dish's price.
        if (price.isNull() || Money::fromVariant(price).isZero())
            price = l.fallback;
        if (!l.hasRows && price.isNull() == l.price.isNull()
            && Money::fromVariant(price) == Money::fromVariant(l.price))
            continue;
        changed.append({l.line, price});
    }
    // Many lines to a statement; the casts give PostgreSQL the values' types.
    for (int first = 0; first < changed.size(); first += kPricesPerUpdate) {
        const int used = std::min<int>(kPricesPerUpdate, int(changed.size()) - first);
        const int n = paddedCount(used);
        const QStringList& names = placeholders(n, 2);
        const QString& tuples = valuesText(n, {QStringLiteral("BIGINT"), QStringLiteral("DECIMAL(19,4)")});
        core::Params params;
        params.reserve(n * 2);
        for (int r = 0; r < n; ++r) {
            const QString& k = names.at(r * 2);
            const QString& p = names.at(r * 2 + 1);
            params.append({k, r < used ? changed.at(first + r).first : kNoLine});
            params.append({p, r < used ? changed.at(first + r).second : QVariant::fromValue(Money())});
        }
        db.execKept(QStringLiteral("UPDATE XFDetail SET Price = v.column2 FROM (VALUES %1) AS v "
                                   "WHERE XFDetail.Aut_ID = v.column1").arg(tuples),
                    params);
    }
}

} // namespace

core::Rows incompleteCostingData(Db& db)
{
    return incompleteRows(db, kWaiting, {});
}

QList<qint64> billsToCost(Db& db)
{
    QList<qint64> keys;
    db.forEachValues(QStringLiteral("SELECT m.Aut_ID FROM XFMaster m WHERE %1 ORDER BY m.Aut_ID").arg(kWaiting), {},
                     [&](QVariantList& v) { keys << v.at(0).toLongLong(); });
    return keys;
}

namespace {

// A recipe line as the costing uses it: the quantity already in the material's first unit.
struct RecipeLine
{
    qint64 key = 0;
    qint64 material = 0;
    Money amount;
    Money price;     // the material's cost price
    bool known = false;
};

// The recipes of these dishes, by dish, in recipe-line order.
QHash<qint64, QList<RecipeLine>> recipesOf(Db& db, const QVariantList& dishes)
{
    QHash<qint64, QList<RecipeLine>> out;
    if (dishes.isEmpty())
        return out;
    core::Params params;
    const QString keys = core::inListPlaceholders(QStringLiteral("dish"), dishes, params);
    db.forEachValues(QStringLiteral(
        "SELECT b.CAut_ID, b.Aut_ID, b.B_ChuPinAut_ID, b.G_Unit, b.Amount, g.Aut_ID, g.Unit1, g.Unit2, g.Unit3, "
        "g.Rate2, g.Rate3, g.Price FROM B_ChuPinBOM b LEFT JOIN B_ChuPin g ON g.Aut_ID = b.B_ChuPinAut_ID "
        "WHERE b.CAut_ID IN (%1) ORDER BY b.CAut_ID, b.Aut_ID").arg(keys),
        params, [&](QVariantList& v) {
            RecipeLine r;
            r.key = v.at(1).toLongLong();
            r.material = v.at(2).toLongLong();
            Money rate;
            r.known = !v.at(5).isNull() && recipeRate(v.at(3).toString(), v, 6, &rate);
            if (r.known)
                r.amount = mulHalfEven(Money::fromVariant(v.at(4)), rate);
            r.price = Money::fromVariant(v.at(11));
            out[v.at(0).toLongLong()] << r;
        });
    return out;
}

} // namespace

CostedBills costBills(Db& db, const QList<qint64>& bills)
{
    CostedBills out;
    core::Transaction tx(db);
    // Every statement of a batch reaches a year of lines through a thousand keys or fewer.
    // Before the server has gathered statistics of a freshly grown table it guesses a scan
    // of all of them cheaper, and takes ten times as long; the setting ends with the batch.
    if (!db.isSqlite())
        db.execStored(QStringLiteral("SET LOCAL enable_seqscan = off"));
    // One compare-and-set takes the bills still waiting; the others were reopened, voided
    // or costed by another station since they were selected.
    QList<qint64> ordered = bills;
    std::sort(ordered.begin(), ordered.end());
    core::Params params;
    const QString keys = inList(ordered, &params);
    QList<qint64> claimed;
    db.forEachValues(QStringLiteral("UPDATE XFMaster SET isCal = 1 WHERE Aut_ID IN (%1) AND isFinish = 1 "
                                    "AND COALESCE(KType, 0) <> 1 AND COALESCE(isCal, 0) = 0 RETURNING Aut_ID").arg(keys),
                     params, [&](QVariantList& v) { claimed << v.at(0).toLongLong(); });
    if (claimed.isEmpty()) {
        tx.commit();
        return out;
    }
    core::Params readParams;
    const QString claimedKeys = inList(claimed, &readParams);

    enum Col { Line, Unit, Amount, Tui, Fei, LinePrice, Dish, U1, U2, U3, R2, R3, DishPrice, IsStore, Store, StoreCode };
    const QString sql = QStringLiteral(
        "SELECT d.Aut_ID, d.Unit, d.Amount, d.TuiAmount, d.FeiAmount, d.Price, "
        "c.Aut_ID, c.Unit1, c.Unit2, c.Unit3, c.Rate2, c.Rate3, c.Price, c.isStore, k.B_StoreAut_ID, s.S_ID "
        "FROM XFDetail d JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID "
        "LEFT JOIN B_ChuPin c ON c.Aut_ID = d.B_ChuPinAut_ID "
        "LEFT JOIN B_DepartMentChuPin k ON k.Aut_ID = c.B_DepartMentChuPinAut_ID "
        "LEFT JOIN B_Store s ON s.Aut_ID = k.B_StoreAut_ID "
        "WHERE d.XFMasterAut_ID IN (%1) AND COALESCE(d.isTaoCan, 0) = 0 "
        "ORDER BY m.X_Date, d.Aut_ID").arg(claimedKeys);

    QList<MaterialRow> rows;
    QList<LineCost> lines;
    QMap<StockKey, Money> amounts;
    // The master data may have changed since the run's check: what would make the bills'
    // rows wrong keeps the whole batch back.
    bool incomplete = false;
    // The lines first, then the recipes of the dishes they sold (read by the dishes' keys:
    // a handful of dishes against a year of lines).
    QList<QVariantList> soldLines;
    QSet<qint64> soldDishes;
    db.forEachValues(sql, readParams, [&](QVariantList& v) {
        if (!v.at(Dish).isNull())
            soldDishes.insert(v.at(Dish).toLongLong());
        soldLines << v;
    });
    QList<qint64> dishKeys(soldDishes.cbegin(), soldDishes.cend());
    std::sort(dishKeys.begin(), dishKeys.end());
    const QHash<qint64, QList<RecipeLine>> recipes = recipesOf(db, QVariantList(dishKeys.cbegin(), dishKeys.cend()));
    for (const QVariantList& v : std::as_const(soldLines)) [&] {
        if (v.at(Dish).isNull())
            return;     // a dish deleted since: nothing to explode, no price to fall back on
        LineCost l;
        l.line = v.at(Line).toLongLong();
        // Gifts are consumed too; returns and voids are not.
        l.consumed = Money::fromVariant(v.at(Amount)) - Money::fromVariant(v.at(Tui)) - Money::fromVariant(v.at(Fei));
        l.price = v.at(LinePrice);
        const QString unit = v.at(Unit).toString();
        const Money r2 = Money::fromVariant(v.at(R2)), r3 = Money::fromVariant(v.at(R3));
        const Money dishPrice = Money::fromVariant(v.at(DishPrice));
        l.fallback = unitCostPrice(unit, v.at(U1).toString(), v.at(U2).toString(), v.at(U3).toString(), dishPrice, r2, r3);
        // Base units in one sold unit; a missing rate counts as none.
        const Money factor = unit == v.at(U1).toString() ? Money::fromInt(1)
                           : unit == v.at(U2).toString() ? r2
                           : unit == v.at(U3).toString() ? r3
                                                         : Money::fromInt(1);
        const qint64 dish = v.at(Dish).toLongLong();
        const bool kept = v.at(IsStore).toInt() == 1;
        const auto recipe = recipes.constFind(dish);
        const qint64 store = v.at(Store).toLongLong();
        if ((kept || recipe != recipes.cend()) && v.at(StoreCode).toString().isEmpty())
            incomplete = true;
        auto add = [&](qint64 recipeKey, qint64 goods, Money amount, Money price) {
            rows << MaterialRow{l.line, recipeKey, amount};
            amounts[{store, goods}] += amount;
            l.total += mulHalfEven(amount, price);
            l.hasRows = true;
        };
        if (kept)
            add(0, dish, mulHalfEven(l.consumed, factor), dishPrice);
        if (recipe != recipes.cend())
            for (const RecipeLine& r : *recipe) {
                if (!r.known) {
                    incomplete = true;
                    continue;
                }
                // Kept in the material's first unit, as stock, history and cost prices count it.
                add(r.key, r.material, mulHalfEven(r.amount, l.consumed, factor), r.price);
            }
        lines << l;
    }();
    if (incomplete) {
        out.incomplete = incompleteRows(db, QStringLiteral("m.Aut_ID IN (%1)").arg(claimedKeys), readParams);
        if (out.incomplete.isEmpty())     // changed back meanwhile: the next run takes these bills
            throw core::UserError(QStringLiteral("出品资料已被其他站点修改，请重新核算用料"));
        return out;     // rolled back
    }
    insertMaterialRows(db, rows);
    deduct(db, amounts);
    writeLinePrices(db, lines);
    tx.commit();
    out.bills = int(claimed.size());
    out.rows = int(rows.size());
    return out;
}

int deductPendingRows(Db& db, int limit, int* seen)
{
    core::Transaction tx(db);
    const core::Rows pending = db.query(
        QStringLiteral("SELECT Aut_ID, BillAut_ID, B_StoreAut_ID, GAut_ID, GAmount FROM tmpBOMStore "
                       "WHERE COALESCE(isCal, 0) = 0 AND B_StoreAut_ID > 0 AND GAut_ID > 0 ORDER BY Aut_ID LIMIT :n"),
        {{":n", limit}});
    if (seen)
        *seen = int(pending.size());
    QMap<StockKey, Money> amounts;
    QList<qint64> billLines;
    int deducted = 0;
    for (const core::Row& r : pending) {
        if (db.execKept(QStringLiteral("UPDATE tmpBOMStore SET isCal = 1 WHERE Aut_ID = :k AND COALESCE(isCal, 0) = 0"),
                        {{":k", r.integer("Aut_ID")}}) != 1)
            continue;
        ++deducted;
        amounts[{r.integer("B_StoreAut_ID"), r.integer("GAut_ID")}] += r.money("GAmount");
        if (!billLines.contains(r.integer("BillAut_ID")))
            billLines << r.integer("BillAut_ID");
    }
    deduct(db, amounts);
    QList<LineCost> lines;
    for (qint64 key : std::as_const(billLines)) {
        const auto line = db.one(QStringLiteral(
            "SELECT d.Amount, d.TuiAmount, d.FeiAmount, d.Price, d.Unit, c.Unit1, c.Unit2, c.Unit3, c.Price AS DishPrice, "
            "c.Rate2, c.Rate3 FROM XFDetail d LEFT JOIN B_ChuPin c ON c.Aut_ID = d.B_ChuPinAut_ID WHERE d.Aut_ID = :k"),
            {{":k", key}});
        if (!line)
            continue;
        LineCost l;
        l.line = key;
        l.hasRows = true;
        l.consumed = line->money("Amount") - line->money("TuiAmount") - line->money("FeiAmount");
        db.forEachValues(QStringLiteral("SELECT t.GAmount, g.Price FROM tmpBOMStore t LEFT JOIN B_ChuPin g "
                                        "ON g.Aut_ID = t.GAut_ID WHERE t.BillAut_ID = :k"),
                         {{":k", key}}, [&](QVariantList& v) {
                             l.total += mulHalfEven(Money::fromVariant(v.at(0)), Money::fromVariant(v.at(1)));
                         });
        l.price = line->value("Price");
        l.fallback = unitCostPrice(line->text("Unit"), line->text("Unit1"), line->text("Unit2"), line->text("Unit3"),
                                   line->money("DishPrice"), line->money("Rate2"), line->money("Rate3"));
        lines << l;
    }
    writeLinePrices(db, lines);
    tx.commit();
    return deducted;
}

CostingOutcome costSales(Db& db, const std::function<void(const CostingProgress&)>& progress,
                         const std::atomic<bool>* cancel, int batchBills)
{
    CostingOutcome out;
    auto cancelled = [&] { return cancel && cancel->load(); };
    try {
        // Every bill of the run is checked before anything is written, so a fault in the
        // data leaves nothing half done.
        out.incomplete = incompleteCostingData(db);
        if (!out.incomplete.isEmpty()) {
            out.state = CostingOutcome::Incomplete;
            return out;
        }
        const QList<qint64> bills = billsToCost(db);
        const int pending = db.scalar(QStringLiteral("SELECT COUNT(*) FROM tmpBOMStore WHERE COALESCE(isCal, 0) = 0 "
                                                     "AND B_StoreAut_ID > 0 AND GAut_ID > 0"))
                                .toInt();
        CostingProgress p;
        p.total = pending + int(bills.size());
        if (progress)
            progress(p);
        for (int seen = pending; seen > 0 && !cancelled();) {
            const int n = deductPendingRows(db, 500, &seen);
            out.pendingRows += n;
            p.done = std::min(p.total, p.done + seen);
            p.rowsDone = p.rowsTotal = seen;
            if (progress)
                progress(p);
        }
        p.done = pending;
        for (int first = 0; first < bills.size() && !cancelled(); first += batchBills) {
            const CostedBills batch = costBills(db, bills.mid(first, batchBills));
            if (!batch.incomplete.isEmpty()) {
                out.state = CostingOutcome::Incomplete;
                out.incomplete = batch.incomplete;
                return out;
            }
            out.bills += batch.bills;
            out.rows += batch.rows;
            p.done = pending + std::min<int>(int(bills.size()), first + batchBills);
            p.rowsDone = p.rowsTotal = batch.rows;
            if (progress)
                progress(p);
        }
        if (cancelled() && p.done < p.total)
            out.state = CostingOutcome::Cancelled;
    } catch (const core::Error& e) {
        out.state = CostingOutcome::Failed;
        out.error = e.text();
    }
    return out;
}

CostingRun::CostingRun(Db& db, QObject* parent) : QObject(parent), m_engine(db.engine())
{
    // Where to connect is read here, on the caller's thread, which owns its connection.
    if (m_engine == core::Engine::Sqlite) {
        m_file = db.databaseName();
    } else {
        const QSqlDatabase& h = db.handle();
        m_server = {h.hostName(), h.port(), h.userName(), h.password(), h.databaseName()};
    }
}

CostingRun::~CostingRun()
{
    m_cancel = true;
    wait();
}

void CostingRun::start()
{
    if (m_thread)
        return;
    m_cancel = false;
    m_outcome = {};
    m_thread = QThread::create([this] {
        CostingOutcome outcome;
        try {
            std::unique_ptr<Db> own = m_engine == core::Engine::Sqlite ? Db::openSqlite(m_file) : Db::openPostgres(m_server);
            outcome = costSales(*own, [this](const CostingProgress& p) {
                QMetaObject::invokeMethod(this, [this, p] { emit progress(p); }, Qt::QueuedConnection);
            }, &m_cancel);
        } catch (const core::Error& e) {
            outcome.state = CostingOutcome::Failed;
            outcome.error = e.text();
        }
        m_ended = outcome;
        QMetaObject::invokeMethod(this, [this] { workerEnded(); }, Qt::QueuedConnection);
    });
    m_thread->setObjectName(QStringLiteral("CostingRun"));
    m_thread->start();
}

void CostingRun::wait()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_outcome = m_ended;
}

void CostingRun::workerEnded()
{
    if (!m_thread)
        return;     // waited for already
    wait();
    emit finished();
}

} // namespace stock
