/*
 * Reads stock documents from BillMaster and BillDetail into column maps, works out their lines and
 * writes them back. readRow turns amounts into Money and dates into QDateTime, and compared gives
 * a value one text form, on which both the change check of saveDocument and documentStamp rest. A
 * line starts in newDocumentLine, takes its goods in fillGoodsLine and gets its totals from
 * Recalc. saveDocument needs the document as it was loaded beside the edited one: it locks the
 * stored row, compares what is stored with the loaded copy and only then replaces header and
 * lines.
 */
#include "stock/logic/StockDocuments.h"

#include "core/logic/BillNo.h"
#include "core/logic/Errors.h"
#include "core/logic/Procedures.h"
#include "tableservice/logic/BillLock.h"

#include <QCryptographicHash>
#include <QSet>

namespace stock {

using core::Db;
using core::Money;
using core::mulHalfEven;

namespace {

const QString kBNo = QStringLiteral("BNo");
const QString kKey = QStringLiteral("Aut_ID");

QSet<QString> lowerSet(const QStringList& names)
{
    QSet<QString> out;
    for (const QString& n : names)
        out.insert(n.toLower());
    return out;
}

// Lower-case names of the amount columns, so callers lower a name before asking. The set decides
// how a column is read, compared and written: an amount column left out would be compared as plain
// text, and a cell emptied in the grid would be written as an empty text instead of no value.
const QSet<QString>& moneyColumns()
{
    static const QSet<QString> s = lowerSet(
        {"Total", "FTotal", "disCount", "Rate_1", "Rate_2", "Rate_3", "UPrice_1", "UPrice_2", "UPrice_3", "Amount_1",
         "Amount_2", "Amount_3", "Total_1", "Total_2", "Total_3", "Amount", "YTotal", "Cal1", "Cal2", "Cal3", "OAmount"});
    return s;
}

const QSet<QString>& dateColumns()
{
    static const QSet<QString> s = lowerSet({"BDate", "DDate", "SDate"});
    return s;
}

// A null comes back as an invalid QVariant before any conversion, so no value stays distinct from
// an amount of 0.
QVariant readValue(const core::Row& row, const QString& column)
{
    const QVariant v = row.value(column);
    if (v.isNull())
        return {};
    const QString lower = column.toLower();
    if (moneyColumns().contains(lower))
        return QVariant::fromValue(Money::fromVariant(v));
    if (dateColumns().contains(lower))
        return row.dateTime(column);
    return v;
}

// Keeps the values under the spelling of `columns`, whatever case the engine answers in; a column
// the row does not have is left out of the map.
QVariantMap readRow(const core::Row& row, const QStringList& columns)
{
    QVariantMap out;
    for (const QString& c : columns)
        if (row.has(c))
            out.insert(c, readValue(row, c));
    return out;
}

// The text a value compares by: what was read and what is read again come through the
// same reader, so equal stored values give equal texts.
QString compared(const QString& column, const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    // Four fixed places make 1.5 and 1.50 the same text, "1.5000", whether the value is a Money or
    // typed text.
    if (moneyColumns().contains(column.toLower()))
        return Money::fromVariant(v).toString(4);
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODate);
    return v.toString();
}

// A column absent from one map equals a null in the other, since both compare as an empty text.
bool sameRow(const QVariantMap& a, const QVariantMap& b, const QStringList& columns)
{
    for (const QString& c : columns)
        if (compared(c, a.value(c)) != compared(c, b.value(c)))
            return false;
    return true;
}

// Feeds one row into the hash: a mark for value or no value, the text, then a separator. The
// separator keeps the neighbours "ab", "c" apart from "a", "bc", and the closing byte does the
// same for neighbouring rows.
void stampRow(QCryptographicHash& hash, const QVariantMap& row, const QStringList& columns)
{
    for (const QString& c : columns) {
        const QVariant v = row.value(c);
        // A missing value and an empty text differ, so no two rows read alike.
        hash.addData(v.isValid() && !v.isNull() ? QByteArrayView("=") : QByteArrayView("~"));
        hash.addData(compared(c, v).toUtf8());
        hash.addData(QByteArrayView("\x1f"));
    }
    hash.addData(QByteArrayView("\x1e"));
}

// Compares lines by position, which works because loadDocument reads them in key order. Aut_ID is
// among the compared columns, so a line deleted and inserted again under a new key counts as
// changed even with equal values.
bool sameDocument(const StockDocument& a, const StockDocument& b)
{
    // The equal line counts checked here also keep the index into b.lines below within its range.
    if (a.head.isEmpty() != b.head.isEmpty() || a.lines.size() != b.lines.size())
        return false;
    if (!sameRow(a.head, b.head, billMasterColumns()))
        return false;
    for (int i = 0; i < a.lines.size(); ++i)
        if (!sameRow(a.lines.at(i), b.lines.at(i), billDetailColumns()))
            return false;
    return true;
}

// Reads a cell as an amount whether it holds a Money from the database or text typed into the
// grid.
Money m(const QVariantMap& line, const char* column)
{
    return Money::fromVariant(line.value(QString::fromLatin1(column)));
}

void put(QVariantMap& line, const char* column, Money value)
{
    line.insert(QString::fromLatin1(column), QVariant::fromValue(value));
}

bool oneOf(const QString& column, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (column.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The values to write: amounts typed into the grid arrive as text and are written as
// amounts, an empty one as no value.
core::Params writable(const QVariantMap& values)
{
    core::Params out;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // The key is left out of every write: an update finds its row by it, and an inserted row
        // gets a new one.
        if (it.key().compare(kKey, Qt::CaseInsensitive) == 0)
            continue;
        QVariant v = it.value();
        // The type test keeps a real Money from being taken for an empty cell, as a custom type
        // may give no text through QVariant::toString.
        if (moneyColumns().contains(it.key().toLower()) && !v.isNull())
            v = v.toString().isEmpty() && v.metaType() != QMetaType::fromType<Money>() ? QVariant()
                                                                                        : QVariant::fromValue(Money::fromVariant(v));
        out.append({it.key(), v});
    }
    return out;
}

// A goods key that is missing, null or 0 means no goods was chosen for the line.
bool hasGoods(const QVariantMap& line)
{
    return line.value(QStringLiteral("B_GoodsAut_ID")).toLongLong() != 0;
}

} // namespace

// Drives reading, comparing and stamping of the header. The order of the names goes into
// documentStamp, so stamps agree only between stations that use the same list in the same order.
const QStringList& billMasterColumns()
{
    static const QStringList c{
        "Aut_ID", "BNo", "BillNo", "BDate", "DDate", "BillType", "IOType", "Operator", "SheMan", "RedMan", "JMan",
        "MRemark", "Address", "S_Name", "B_VendorAut_ID", "B_DepmentAut_ID", "B_DepmentAut_ID_0",
        "B_DepMentChuPinAut_ID", "B_StoreAut_ID", "B_StoreAut_ID_O", "B_EmployeeAut_ID", "B_EmployeeAut_ID_I", "QBNo",
        "RBNo", "Total", "FTotal", "disCount", "isCheck", "isRed", "isShenHe", "isFinish", "isGPFinish", "isCite",
        "isPrint", "isUp", "L_ID"};
    return c;
}

const QStringList& billDetailColumns()
{
    static const QStringList c{
        "Aut_ID", "BNo", "BillType", "B_GoodsAut_ID", "G_ID", "G_Name", "disCount", "UnitAut_ID_1", "UnitRate_1",
        "Unit_1", "Rate_1", "UPrice_1", "Amount_1", "Total_1", "UnitAut_ID_2", "UnitRate_2", "Unit_2", "Rate_2",
        "UPrice_2", "Amount_2", "Total_2", "UnitAut_ID_3", "UnitRate_3", "Unit_3", "Rate_3", "UPrice_3", "Amount_3",
        "Total_3", "Amount", "YTotal", "Total", "Remark", "BUserMemo1", "BUserMemo2", "BUserMemo3", "Cal1", "Cal2",
        "Cal3", "SDate", "PH", "OAmount"};
    return c;
}

// The same four flags stand in the condition of the first update in saveDocument; a flag added
// here has to be added there too, or a save would still go through.
bool StockDocument::isReadOnly() const
{
    for (const char* flag : {"isShenHe", "isRed", "isPrint", "isUp"})
        if (head.value(QString::fromLatin1(flag)).toInt() != 0)
            return true;
    return false;
}

StockDocument loadDocument(Db& db, const QString& billNo)
{
    StockDocument doc;
    if (billNo.isEmpty())
        return doc;
    const auto head = db.one(QStringLiteral("SELECT * FROM BillMaster WHERE BNo = :b"), {{":b", billNo}});
    if (!head)
        return doc;
    doc.head = readRow(*head, billMasterColumns());
    // The key order is what sameDocument and documentStamp rely on; without it, equal documents
    // could compare as different.
    for (const core::Row& r : db.query(QStringLiteral("SELECT * FROM BillDetail WHERE BNo = :b ORDER BY Aut_ID"),
                                       {{":b", billNo}}))
        doc.lines << readRow(r, billDetailColumns());
    return doc;
}

// The header goes in first, then the lines in their order, so swapping two differing lines changes
// the stamp as well. The result is 40 hex digits.
QString documentStamp(const StockDocument& doc)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    stampRow(hash, doc.head, billMasterColumns());
    for (const QVariantMap& line : doc.lines)
        stampRow(hash, line, billDetailColumns());
    return QString::fromLatin1(hash.result().toHex());
}

QVariantMap newDocumentHead(const StockKind& kind, const QString& operatorName, const QDate& today,
                            const QString& branch)
{
    QVariantMap h;
    h.insert(QStringLiteral("BDate"), today.startOfDay());
    // The placeholder makes saveDocument take a real number at the first save.
    h.insert(kBNo, unsavedBillNo());
    h.insert(QStringLiteral("BillType"), kind.billType);
    h.insert(QStringLiteral("Operator"), operatorName);
    h.insert(QStringLiteral("IOType"), kind.ioType);
    h.insert(QStringLiteral("B_StoreAut_ID"), 1);
    // The completion date box shows a date from the start; the document keeps what it shows.
    if (kind.completionDate)
        h.insert(QStringLiteral("DDate"), today.startOfDay());
    for (const char* flag : {"isCheck", "isRed", "isShenHe", "isFinish", "isGPFinish", "isCite", "isPrint", "isUp"})
        h.insert(QString::fromLatin1(flag), 0);
    // Without a branch the column stays out of the map and therefore out of the INSERT.
    if (!branch.isEmpty())
        h.insert(QStringLiteral("L_ID"), branch);
    return h;
}

// In a new document this copies the placeholder number; saveDocument puts the real one into every
// line it writes.
QVariantMap newDocumentLine(const QVariantMap& head)
{
    return {{kBNo, head.value(kBNo)}, {QStringLiteral("BillType"), head.value(QStringLiteral("BillType"))}};
}

QString lineCaption(const QString& column, bool isCount)
{
    static const QList<std::pair<const char*, const char*>> common{
        {"G_ID", "货品编号"}, {"G_Name", "货品名称"}, {"Unit_1", "小单位"}, {"Unit_2", "中单位"}, {"Rate_2", "中单位比率"},
        {"Unit_3", "大单位"}, {"Rate_3", "大单位比率"}, {"Remark", "备注"}};
    static const QList<std::pair<const char*, const char*>> priced{
        {"UPrice_1", "小单位单价"}, {"Amount_1", "小单位数量"}, {"Total_1", "小单位金额"}, {"UPrice_2", "中单位单价"},
        {"Amount_2", "中单位数量"}, {"Total_2", "中单位金额"}, {"UPrice_3", "大单位单价"}, {"Amount_3", "大单位数量"},
        {"Total_3", "大单位金额"}, {"Amount", "总数量"}, {"YTotal", "金额"}, {"disCount", "折扣"}, {"Total", "折后金额"}};
    static const QList<std::pair<const char*, const char*>> counted{
        {"UPrice_1", "小单位库存量"}, {"Total_1", "小单位实盘量"}, {"Amount_1", "小单位盈亏"}, {"UPrice_2", "中单位库存量"},
        {"Total_2", "中单位实盘量"}, {"Amount_2", "中单位盈亏"}, {"UPrice_3", "大单位库存量"}, {"Total_3", "大单位实盘量"},
        {"Amount_3", "大单位盈亏"}, {"YTotal", "总库存量"}, {"Total", "总实盘量"}, {"Amount", "总盈亏"}};
    // The shared captions are searched first, then those of the mode. The same column means
    // different things in each: UPrice_1 is a unit price in a priced document and the book stock
    // in a count.
    for (const auto* list : {&common, isCount ? &counted : &priced})
        for (const auto& [c, caption] : *list)
            if (column.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(caption);
    return {};
}

core::Rows selectableGoods(Db& db)
{
    // The parentheses keep the stop test in force for both alternatives; AND binds tighter than
    // OR, so without them a stopped raw material would pass.
    return db.query(QStringLiteral("SELECT * FROM B_ChuPin WHERE COALESCE(isStop, 0) = 0 "
                                   "AND (COALESCE(isStore, 0) = 1 OR COALESCE(isMertic, 0) = 1) ORDER BY C_ID"));
}

// Several keys can come back, for example when one goods' code equals another's barcode. The
// comparison respects letter case.
QList<qint64> goodsByCode(const core::Rows& goods, const QString& text)
{
    QList<qint64> out;
    for (const core::Row& g : goods)
        if (g.text(QStringLiteral("C_ID")) == text || g.text(QStringLiteral("CodeBar")) == text)
            out << g.integer(kKey);
    return out;
}

UnitQuantities bookStock(Db& db, qint64 goods, qint64 store)
{
    const core::Rows rows = core::callProcedure(db, QStringLiteral("MP_StoreSum"), {goods, store});
    if (rows.isEmpty())
        return {};
    const core::Row& r = rows.first();
    return {r.money(QStringLiteral("Amount_1")), r.money(QStringLiteral("Amount_2")), r.money(QStringLiteral("Amount_3"))};
}

// Sets no Total_n, Amount, YTotal or Total; those come from Recalc. Price is per small unit, which
// is why Rate_1 is fixed at 1.
void fillGoodsLine(QVariantMap& line, const core::Row& goods, const UnitQuantities& q, const UnitQuantities* countBook)
{
    const Money price = goods.money(QStringLiteral("Price"));
    line.insert(QStringLiteral("B_GoodsAut_ID"), goods.integer(kKey));
    line.insert(QStringLiteral("G_ID"), goods.text(QStringLiteral("C_ID")));
    line.insert(QStringLiteral("G_Name"), goods.text(QStringLiteral("C_Name")));
    line.insert(QStringLiteral("Unit_1"), goods.text(QStringLiteral("Unit1")));
    put(line, "Rate_1", Money::fromInt(1));
    put(line, "UPrice_1", countBook ? countBook->q1 : price);
    put(line, "Amount_1", q.q1);
    const struct { const char* unit; const char* rate; const char* uprice; const char* amount; const char* gUnit;
                   const char* gRate; Money qty; Money book; } more[] = {
        {"Unit_2", "Rate_2", "UPrice_2", "Amount_2", "Unit2", "Rate2", q.q2, countBook ? countBook->q2 : Money()},
        {"Unit_3", "Rate_3", "UPrice_3", "Amount_3", "Unit3", "Rate3", q.q3, countBook ? countBook->q3 : Money()}};
    for (const auto& u : more) {
        const QString unit = goods.text(QString::fromLatin1(u.gUnit));
        // A unit without a name leaves the line's columns for it untouched.
        if (unit.isEmpty())
            continue;
        const Money rate = goods.money(QString::fromLatin1(u.gRate));
        line.insert(QString::fromLatin1(u.unit), unit);
        put(line, u.rate, rate);
        // The price of a larger unit follows from the small one: at a price of 2.50 and a rate of
        // 12 it is 30.00. In a count the book quantity of that unit stands here instead.
        put(line, u.uprice, countBook ? u.book : mulHalfEven(price, rate));
        put(line, u.amount, u.qty);
    }
}

// Works on its own copy of the line and returns it. `changed` selects the branch, and a column
// that feeds no formula returns the line as it came.
QVariantMap Recalc(QVariantMap line, const QString& changed, bool isCount)
{
    const Money r2 = m(line, "Rate_2"), r3 = m(line, "Rate_3");
    if (isCount) {
        // The count keeps the book stock in the unit prices and the counted quantities in
        // the unit totals; a discount means nothing there.
        if (!oneOf(changed, {"Total_1", "Total_2", "Total_3"}))
            return line;
        // Difference is counted minus book, per unit. With Rate_2 12, book 3 and 3, counted 5 and
        // 2 and nothing in unit 3, the differences are 2 and -1. In small units Amount is 2 - 12 =
        // -10, Total is 5 + 24 = 29 and YTotal is 3 + 36 = 39, so Amount equals Total less YTotal.
        const Money a1 = m(line, "Total_1") - m(line, "UPrice_1");
        const Money a2 = m(line, "Total_2") - m(line, "UPrice_2");
        const Money a3 = m(line, "Total_3") - m(line, "UPrice_3");
        put(line, "Amount_1", a1);
        put(line, "Amount_2", a2);
        put(line, "Amount_3", a3);
        put(line, "Amount", a1 + mulHalfEven(a2, r2) + mulHalfEven(a3, r3));
        put(line, "Total", m(line, "Total_1") + mulHalfEven(m(line, "Total_2"), r2) + mulHalfEven(m(line, "Total_3"), r3));
        put(line, "YTotal",
            m(line, "UPrice_1") + mulHalfEven(m(line, "UPrice_2"), r2) + mulHalfEven(m(line, "UPrice_3"), r3));
        return line;
    }
    if (oneOf(changed, {"disCount", "YTotal"})) {
        const QVariant d = line.value(QStringLiteral("disCount"));
        // The discount is a factor, not a percentage: YTotal 80 with 0.85 gives 68. An empty cell
        // counts as 1, since reading it as 0 would wipe out the total.
        const Money factor = d.isNull() || d.toString().isEmpty() ? Money::fromInt(1) : Money::fromVariant(d);
        put(line, "Total", mulHalfEven(m(line, "YTotal"), factor));
        return line;
    }
    if (!oneOf(changed, {"Amount_1", "Amount_2", "Amount_3", "UPrice_1", "UPrice_2", "UPrice_3"}))
        return line;
    const Money t1 = mulHalfEven(m(line, "Amount_1"), m(line, "UPrice_1"));
    const Money t2 = mulHalfEven(m(line, "Amount_2"), m(line, "UPrice_2"));
    const Money t3 = mulHalfEven(m(line, "Amount_3"), m(line, "UPrice_3"));
    put(line, "Total_1", t1);
    put(line, "Total_2", t2);
    put(line, "Total_3", t3);
    // The overall quantity is in small units: 3 small and 2 middle at a rate of 12 make 27.
    put(line, "Amount", m(line, "Amount_1") + mulHalfEven(m(line, "Amount_2"), r2) + mulHalfEven(m(line, "Amount_3"), r3));
    put(line, "Total", t1 + t2 + t3);
    put(line, "YTotal", t1 + t2 + t3);
    return line;
}

// Must run outside any other transaction, which saveDocument checks before calling it.
QString takeDocumentNumber(Db& db, const StockKind& kind, int U_ID)
{
    core::Transaction tx(db);
    core::BillNoContext ctx;
    ctx.U_ID = U_ID;
    ctx.site = core::BillNoSite::BackOffice;
    const QString no = core::GetBillNo(db, kind.numberKey(), kBNo, 1, ctx);
    tx.commit();
    return no;
}

// `loaded`, not `doc`, decides between update and insert: a `loaded` without key means a new
// document. `doc` itself is changed only by the numbering step.
bool saveDocument(Db& db, StockDocument& doc, const StockDocument& loaded, const StockKind& kind, int U_ID)
{
    bool numbered = false;
    if (doc.billNo() == unsavedBillNo()) {
        // Inside a caller's transaction the number would be rolled back with a failed save and
        // could then be given out again.
        if (db.inTransaction())
            throw core::Error(QStringLiteral("单据编号须在保存之前单独取得"));
        const QString no = takeDocumentNumber(db, kind, U_ID);
        // Stored in the document before anything can be refused, so a retry finds a real number
        // and takes no second one.
        doc.head.insert(kBNo, no);
        numbered = true;
        QList<QVariantMap> kept;
        for (QVariantMap& line : doc.lines)
            if (hasGoods(line)) {
                line.insert(kBNo, no);
                kept << line;
            }
        doc.lines = kept;
    }
    if (doc.lines.isEmpty())
        throw core::UserError::numbered(1052);

    const QString no = doc.billNo();
    core::Transaction tx(db);
    // Setting BNo to the value it has changes nothing but locks the row until the commit, and
    // tests the flags in the same statement. No row hit means the document is gone or no longer
    // editable.
    if (loaded.key() != 0) {
        // Posting, printing and uploading all end editing; whoever did it first wins.
        if (db.updateRow(QStringLiteral("BillMaster"), {{kBNo, loaded.billNo()}}, {{kKey, loaded.key()}},
                         QStringLiteral("COALESCE(isShenHe, 0) = 0 AND COALESCE(isRed, 0) = 0 "
                                        "AND COALESCE(isPrint, 0) = 0 AND COALESCE(isUp, 0) = 0"))
            == 0)
            throw core::ConflictError(tableservice::kChangedMeanwhile);
        // Read again only after the row is locked, so another save cannot slip in between this
        // comparison and the writes below.
        if (!sameDocument(loadDocument(db, loaded.billNo()), loaded))
            throw core::ConflictError(tableservice::kChangedMeanwhile);
        db.updateRow(QStringLiteral("BillMaster"), writable(doc.head), {{kKey, loaded.key()}});
        // The lines are replaced as a whole rather than matched one by one, so each save gives
        // them new keys.
        db.exec(QStringLiteral("DELETE FROM BillDetail WHERE BNo = :b"), {{":b", loaded.billNo()}});
    } else {
        // The new key is not put into doc.head, so doc.key() stays 0 until the document is loaded
        // again.
        db.insertRow(QStringLiteral("BillMaster"), writable(doc.head), kKey);
    }
    // Each line is a copy, so number and type are forced to the header's in what is written while
    // doc.lines stays as it is.
    for (QVariantMap line : std::as_const(doc.lines)) {
        line.insert(kBNo, no);
        line.insert(QStringLiteral("BillType"), doc.head.value(QStringLiteral("BillType")));
        db.insertRow(QStringLiteral("BillDetail"), writable(line));
    }
    tx.commit();
    return numbered;
}

// A null, an empty text and 0 all count as missing. saveDocument does not run this check itself.
QString missingRequired(const StockKind& kind, const QVariantMap& head)
{
    for (const HeadLookup& l : kind.lookups)
        if (!l.requiredName.isEmpty() && head.value(l.column).toLongLong() == 0)
            return l.requiredName;
    return {};
}

// The two modes overlap: goods kept in stock that are not a raw material appear in both.
core::Rows pickerGoods(Db& db, bool dishMode)
{
    if (!dishMode)
        return selectableGoods(db);
    return db.query(QStringLiteral("SELECT * FROM B_ChuPin WHERE COALESCE(isStop, 0) = 0 AND COALESCE(isMertic, 0) = 0 "
                                   "ORDER BY C_ID"));
}

core::Rows lookupTableRows(Db& db, const LookupTable& table)
{
    // Table and column names cannot be bound as parameters, so both go through the database's own
    // name checks before they enter the statement text.
    const QString t = db.checkedTable(table.table);
    return db.query(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(t, db.checkedColumn(t, table.code)));
}

core::Rows goodsUnitRows(Db& db)
{
    return db.query(QStringLiteral("SELECT Aut_ID, G_Unit, Rate, G_Price, G_SalePrice, VPrice, P_Price FROM B_GoodsUnit "
                                   "ORDER BY Aut_ID"));
}

// The code must begin with the text, while name and initials may hold it anywhere: "10" finds code
// 1002 but not 2010.
bool goodsMatch(const QString& text, bool byCode, bool byName, bool byInitials, const QString& code,
                const QString& name, const QString& initials)
{
    if (text.isEmpty() || (!byCode && !byName && !byInitials))
        return true;
    return (byCode && code.startsWith(text, Qt::CaseInsensitive)) || (byName && name.contains(text, Qt::CaseInsensitive))
           || (byInitials && initials.contains(text, Qt::CaseInsensitive));
}

} // namespace stock
