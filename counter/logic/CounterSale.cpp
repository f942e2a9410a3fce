/*
 * Prices a counter sale, takes its payments, saves it as one finished bill and keeps a record on
 * disk when the save fails. Lines are turned into a checkout bill and priced by the shared
 * checkout code; the result stays in the sale as priced and is worked out again inside the save.
 * SettleCounterBill checks the sale, posts card server debits, then writes header, lines and pay
 * rows in one transaction. The bill number tells a retry from a new sale. Unexpected errors are
 * logged and dumped as XML files, which loadCounterDump turns back into a sale.
 */
#include "counter/logic/CounterSale.h"

#include "core/logic/Errors.h"
#include "core/logic/KitchenNotice.h"
#include "core/logic/LimitedSale.h"
#include "core/logic/Shifts.h"
#include "platform/logic/IniFile.h"
#include "tableservice/logic/BillLock.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace counter {

using core::Db;
using core::Money;
using core::Row;
using core::UserError;
using tableservice::CheckoutBill;
using tableservice::CheckoutLine;
using tableservice::OrderLine;

namespace {

QVariant mv(Money m)
{
    return QVariant::fromValue(m);
}

// The program uses 0 for "no key" and the table holds NULL for it. The null keeps the integer
// type, so the bound parameter has the same type with and without a key.
QVariant keyOrNull(qint64 key)
{
    return key == 0 ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(key);
}

QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

} // namespace

// Adds pTotal, the amounts after the rate, and not what was typed in each way's own unit.
Money CounterSale::paid() const
{
    Money sum;
    for (const CounterPayRow& p : pays)
        sum += p.pTotal;
    return sum;
}

// Never negative: 100 paid on 88 gives 12, and 80 paid on 88 gives 0.
Money CounterSale::change() const
{
    const Money over = paid() - due();
    return over > Money() ? over : Money();
}

// Translates order lines into the lines the shared checkout calculates with. The result has one
// line for each order line in the same order, and writeLines depends on that when it pairs the two
// lists by index.
CheckoutBill counterCheckoutBill(const CounterHeader& header, const QList<OrderLine>& lines)
{
    CheckoutBill b;
    tableservice::CheckoutHeader& h = b.header;
    h.BNo = header.BNo;
    h.X_Date = header.X_Date;
    h.disFAAut_ID = header.disFAAut_ID;
    h.B_XFAut_ID = header.B_XFAut_ID;
    h.disCount = header.disCount;
    for (int i = 0; i < lines.size(); ++i) {
        const OrderLine& o = lines[i];
        CheckoutLine l;
        // The lines are not stored yet, so their position from 1 upwards serves as the key.
        l.Aut_ID = i + 1;
        l.B_ChuPinAut_ID = o.B_ChuPinAut_ID;
        l.C_ID = o.C_ID;
        l.C_Name = o.C_Name;
        l.Unit = o.Unit;
        // Only a dish inside a set meal carries the meal's key; any other line gets 0.
        l.B_TaoCanAut_ID = o.isMember() ? o.B_TaoCanAut_ID : 0;
        l.isTaoCan = o.isTaoCan;
        l.DYPrice = o.DYPrice;
        l.YPrice = o.SPrice;
        l.SPrice = o.SPrice;
        l.disCount = o.disCount;
        l.isTJ = o.isTJ;
        l.isZJ = o.isZJ;
        l.isGift = o.TypeName == tableservice::kGiven;
        l.Amount = o.Amount;
        // A line given free is charged for nothing, whatever the scheme.
        l.SongAmount = l.isGift ? o.Amount : Money();
        l.JPrice = o.JPrice;
        // The original total is built on DYPrice, while Total is taken over from the order as it
        // stands.
        l.YTotal = core::mulHalfEven(o.DYPrice, o.Amount);
        l.Total = o.Total;
        // No row exists in the database yet, so the stored values start out equal to the working
        // ones.
        l.storedDisCount = l.disCount;
        l.storedSPrice = l.SPrice;
        l.storedYTotal = l.YTotal;
        l.storedTotal = l.Total;
        b.lines.append(l);
    }
    return b;
}

// Fills sale.priced and leaves sale.lines alone, so prices on the order lines stay as ordered and
// the discounted ones are found only in priced. It must run again after a change of header or
// lines.
void CalcCounterTotals(Db& db, CounterSale& sale, const tableservice::CheckoutOptions& opts)
{
    CheckoutBill bill = counterCheckoutBill(sale.header, sale.lines);
    tableservice::loadCheckoutSchemeFor(db, bill);
    sale.priced = tableservice::CalcBill(bill, opts, sale.header.X_Date, tableservice::CheckoutCopy::Counter);
}

// Works on a sale of its own, so asking for the amount changes nothing for the caller. An order
// without lines is answered with zero before the database is asked.
Money counterDue(Db& db, const CounterHeader& header, const QList<OrderLine>& lines, const tableservice::CheckoutOptions& opts)
{
    if (lines.isEmpty())
        return Money();
    CounterSale s;
    s.header = header;
    s.lines = lines;
    CalcCounterTotals(db, s, opts);
    return s.due();
}

// A scheme without a rate counts as 1, which means no discount, and is left out like those that
// store 1.
core::Rows counterDiscountSchemes(core::Db& db)
{
    return db.query(
        QStringLiteral("SELECT Aut_ID, disName, discount FROM disFA WHERE COALESCE(discount, 1) <> 1 ORDER BY Aut_ID"));
}

QList<CounterPayRow> buildCounterPayRows(Db& db, qint64 operatorId)
{
    QList<CounterPayRow> rows;
    for (const Row& w : db.query(QStringLiteral("SELECT P_ID, PName, Rate FROM B_PayWay ORDER BY Aut_ID"))) {
        CounterPayRow p;
        // The rows are numbered 1, 2, 3 in the order of the pay ways.
        p.Aut_ID = rows.size() + 1;
        // There is no bill key yet, so the negative operator key holds the place. writePayRows
        // stores the real key and does not read this one.
        p.XFMasterAut_ID = -operatorId;
        p.P_ID = w.text(QStringLiteral("P_ID"));
        p.PName = w.text(QStringLiteral("PName"));
        // A pay way without a rate counts one to one; read as 0 it would make every payment worth
        // nothing.
        p.Rate = w.value(QStringLiteral("Rate")).isNull() ? Money::fromInt(1) : w.money(QStringLiteral("Rate"));
        rows.append(p);
    }
    return rows;
}

// The amount replaces what the row held, so typing twice does not add up and 0 empties the row.
// With a rate of 0.9, 100 typed gives a pTotal of 90. checkSale repeats the same multiplication,
// so both places must round alike. A row outside the list is ignored.
void payOnRow(CounterSale& sale, int row, Money amount, const QString& card)
{
    if (row < 0 || row >= sale.pays.size())
        return;
    if (amount < Money())
        throw UserError(QStringLiteral("收款金额不能为负数。"));
    CounterPayRow& p = sale.pays[row];
    p.YTotal = amount;
    p.pTotal = core::mulHalfEven(amount, p.Rate);
    p.Remark = card;
}

// What a card can pay of the amount due. Due 50 with balance 80 takes 50; with balance 30 it takes
// 30 and is short; with balance -5 it takes 0 and is short. isShort may be null when the caller
// does not need it.
Money cardPayment(Money due, Money balance, bool* isShort)
{
    const bool shortOf = balance < due;
    if (isShort)
        *isShort = shortOf;
    return shortOf ? (balance > Money() ? balance : Money()) : due;
}

QString limitedSaleRefusal(Db& db, const QList<OrderLine>& lines)
{
    for (const OrderLine& l : lines) {
        // The quantity goes in as what is wanted and, on a refusal, holds what is left, hence the
        // copy: the line itself must not change. The last argument marks this as the question
        // asked ahead of the save; bookLimitedSales makes the same call without it.
        Money rest = l.Amount;
        if (!core::CheckLimitedSale(db, l.C_ID, rest, true))
            return QStringLiteral("出品【") + l.C_Name + QStringLiteral("】限量销售，剩下") + rest.toString();
    }
    return {};
}

// ---------------------------------------------------------------- the save

namespace {

QList<tableservice::SettlePay> settlePays(const QList<CounterPayRow>& pays)
{
    QList<tableservice::SettlePay> out;
    for (const CounterPayRow& p : pays)
        out.append(tableservice::SettlePay{p.Aut_ID, p.PName, p.Rate, p.YTotal, p.pTotal, p.Remark});
    return out;
}

// What the cashier typed must still add up before anything is written.
void checkSale(const CounterSale& sale)
{
    if (sale.lines.isEmpty())
        throw UserError(QStringLiteral("没有点菜，不能收银。"));
    for (const OrderLine& l : sale.lines)
        if (l.Amount <= Money())
            throw UserError(QStringLiteral("出品【%1】的数量必须大于 0。").arg(l.C_Name));
    // Sales also come from loadCounterDump, which checks only the signs of the pay amounts. The
    // product with the rate is therefore worked out again here.
    for (const CounterPayRow& p : sale.pays)
        if (p.YTotal < Money() || p.pTotal != core::mulHalfEven(p.YTotal, p.Rate))
            throw UserError(QString::fromUtf8(kCounterWrongAmount));
    // The balance rules are those of the shared settlement; only the message is replaced by the
    // counter's own.
    try {
        tableservice::checkSettleBalance(sale.due(), sale.paid(), sale.change(), Money());
    } catch (const UserError&) {
        throw UserError(QString::fromUtf8(kCounterWrongAmount));
    }
}

// The shift is read again under the save: the one the checkout was entered on, still open;
// with shifts not required and none open, none.
int shiftForSale(Db& db, const CounterSaleContext& ctx)
{
    // With classId 7, both an open shift 8 and no open shift refuse the sale. With classId 0 an
    // open shift is taken as it is found, and finding none is refused only when shifts are
    // required.
    const auto shift = core::openShiftOf(db, ctx.settle.operatorId, ctx.stationShift);
    const bool handedOver = ctx.settle.classId != 0 && (!shift || shift->Aut_ID != ctx.settle.classId);
    if (handedOver || (!shift && ctx.settle.shiftRequired))
        throw UserError::numbered(1156, core::ProgramKind::Quillet);
    // Without shifts the takings belong to none.
    return shift ? int(shift->Aut_ID) : 0;
}

// The amounts come from the bill priced anew inside the save, the rest from the sale as the
// cashier left it. A plate of blanks counts as none: X_ID then gets the text for "no table", while
// MRemark stays empty. The operator's name is cut to 10 characters for OpenUser but stored whole
// in GathName. Returns the new row's key, which lines and pay rows need.
qint64 writeHeader(Db& db, const CounterSale& sale, const CheckoutBill& bill, const tableservice::SettleContext& s)
{
    const CounterHeader& h = sale.header;
    const auto col = [](const char* name) { return QString::fromLatin1(name); };
    const QString plate = sale.plate.trimmed();
    // Every sale writes the same columns: the statement stays prepared for the next.
    return db.insertRowKept(
        QStringLiteral("XFMaster"),
        {{col("BNo"), h.BNo},
         {col("R_ID"), h.R_ID},
         {col("R_Name"), h.R_Name},
         {col("X_ID"), plate.isEmpty() ? QString::fromUtf8(kCounterNoTable) : plate},
         {col("MRemark"), plate},
         {col("X_Date"), h.X_Date},
         {col("MNum"), 0},
         {col("Remark"), textOrNull(h.Remark)},
         {col("TCWay"), textOrNull(h.TCWay)},
         {col("B_XFAut_ID"), keyOrNull(h.B_XFAut_ID)},
         {col("disFAAut_ID"), keyOrNull(h.disFAAut_ID)},
         {col("disCount"), mv(bill.header.disCount)},
         {col("disMemo"), textOrNull(sale.disMemo)},
         {col("GathRemark"), textOrNull(sale.GathRemark)},
         {col("CAut_ID"), keyOrNull(h.CAut_ID)},
         {col("C_Name"), textOrNull(h.C_Name)},
         {col("V_ID"), textOrNull(sale.header.V_ID)},
         {col("tcB_EmployeeAut_ID"), keyOrNull(sale.tcB_EmployeeAut_ID)},
         {col("YTotal"), mv(bill.header.YTotal)},
         {col("XFTotal"), mv(bill.header.Total)},
         {col("Total"), mv(bill.header.Total)},
         {col("JGMoney"), mv(bill.header.JGMoney)},
         {col("disTotal"), mv(bill.header.disTotal)},
         {col("Pay"), mv(Money())},
         {col("GathTotal"), mv(sale.paid())},
         {col("GathRate"), mv(Money::fromInt(100))},
         {col("NoGath"), mv(Money())},
         {col("Return"), mv(sale.change())},
         {col("GathDate"), s.now},
         {col("GathUID"), s.operatorId.toLongLong()},
         {col("GathName"), s.operatorName},
         {col("ClassID"), s.classId},
         {col("OpenUser"), s.operatorName.left(10)},
         {col("isFinish"), 1},
         {col("KType"), 0},
         {col("iGathType"), 0}},
        QStringLiteral("Aut_ID"));
}

// ":<prefix><row>_<column>" for the rows and columns of a many-row insert, made once.
QString rowHolder(qsizetype row, qsizetype column)
{
    // Names for 32 rows of 48 columns are made at the first call and kept, so usual sales build no
    // strings here: row 2, column 5 is ":v2_5". Larger positions get a name of the same form on
    // the spot, so the limits bound the table and not the sale.
    static const QList<QStringList> names = [] {
        QList<QStringList> out;
        for (int r = 0; r < 32; ++r) {
            QStringList row;
            for (int c = 0; c < 48; ++c)
                row << QStringLiteral(":v%1_%2").arg(r).arg(c);
            out << row;
        }
        return out;
    }();
    if (row < names.size() && column < names[row].size())
        return names[row][column];
    return QStringLiteral(":v%1_%2").arg(row).arg(column);
}

// Writes the order lines with their calculated prices. Line i of the sale belongs to line i of the
// priced bill, so that bill must have been made from these same lines without sorting or dropping
// any.
void writeLines(Db& db, qint64 billKey, const CounterSale& sale, const CheckoutBill& bill)
{
    // At the counter the dishes are handed over at once: nothing waits for the kitchen.
    const core::NewLineKitchen kitchen;
    // A server takes all lines in one statement, each statement being a round trip, kept
    // prepared for the next sale of as many lines (planning a statement of hundreds of
    // values costs the server more than running it); the embedded engine runs the one-line
    // insert kept prepared for every line and sale.
    const bool oneStatement = !db.isSqlite();
    QString columns, single;
    QStringList rows;
    core::Params params;
    for (int i = 0; i < sale.lines.size(); ++i) {
        const OrderLine& o = sale.lines[i];
        const CheckoutLine& l = bill.lines[i];
        core::Params values = tableservice::orderLineValues(o, billKey, kitchen);
        // The order's own values still hold the prices from before the calculation. These three
        // are replaced by name, so the discounted figures reach the table.
        for (auto& [name, value] : values) {
            if (name == QLatin1String("disCount"))
                value = mv(l.disCount);
            else if (name == QLatin1String("SPrice"))
                value = mv(l.SPrice);
            else if (name == QLatin1String("Total"))
                value = mv(l.Total);
        }
        values.append({QStringLiteral("YTotal"), mv(l.YTotal)});
        values.append({QStringLiteral("TuiAmount"), mv(Money())});
        values.append({QStringLiteral("FeiAmount"), mv(Money())});
        values.append({QStringLiteral("AddPrice"), mv(Money())});
        // The embedded engine always uses row 0: the statement text stays the same for each line
        // and the prepared statement can be used again.
        const int row = oneStatement ? i : 0;
        // The column list is taken from the first line only. orderLineValues therefore has to give
        // the same columns in the same order for every line, or values would land in the wrong
        // columns.
        if (columns.isEmpty()) {
            QStringList names;
            for (const auto& v : values)
                names << v.first;
            columns = names.join(QStringLiteral(", "));
        }
        // For single inserts each line starts with an empty parameter list; for the one big
        // statement the parameters of all lines pile up.
        if (!oneStatement)
            params.clear();
        QString holders;
        for (qsizetype c = 0; c < values.size(); ++c) {
            const QString name = rowHolder(row, c);
            if (c > 0)
                holders += QLatin1String(", ");
            holders += name;
            // The value is moved out, so values is good for nothing but its names afterwards.
            params.append({name, std::move(values[c].second)});
        }
        if (oneStatement) {
            rows << QLatin1Char('(') + holders + QLatin1Char(')');
            continue;
        }
        if (single.isEmpty())
            single = QStringLiteral("INSERT INTO XFDetail (%1) VALUES (%2)").arg(columns, holders);
        db.execKept(single, params);
    }
    if (oneStatement && !rows.isEmpty())
        db.execKept(QStringLiteral("INSERT INTO XFDetail (%1) VALUES %2").arg(columns, rows.join(QStringLiteral(", "))), params);
}

// A limited dish sold out by another station since the checkout opened refuses the sale:
// the cashier changes the line, nothing is sold beyond the limit.
void bookLimitedSales(Db& db, const QList<OrderLine>& lines)
{
    // One read finds the limited dishes among the lines; only those are booked.
    QVariantList codes;
    for (const OrderLine& l : lines)
        codes << l.C_ID;
    core::Params params;
    QSet<QString> limited;
    for (const Row& r : db.queryKept(QStringLiteral("SELECT C_ID FROM B_ChuPin WHERE isXL = 1 AND C_ID IN (%1)")
                                         .arg(core::inListPlaceholders(QStringLiteral("c"), codes, params)),
                                     params))
        limited.insert(r.text(QStringLiteral("C_ID")));
    // Lines are booked one at a time, so a dish on two lines is asked for twice, each time with
    // that line's quantity. A refusal at a later line throws with earlier lines already booked,
    // which is why this must run inside the transaction that the exception then leaves
    // uncommitted.
    for (const OrderLine& l : lines) {
        if (!limited.contains(l.C_ID))
            continue;
        Money q = l.Amount;
        if (!core::CheckLimitedSale(db, l.C_ID, q))
            throw UserError(QStringLiteral("出品【") + l.C_Name + QStringLiteral("】限量销售，剩下") + q.toString());
    }
}

// Writes one row for each pay way, those with nothing paid included. The row key is left to the
// database.
void writePayRows(Db& db, qint64 billKey, const QList<CounterPayRow>& pays)
{
    const QString insert = QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal, Remark) VALUES ");
    // The number at the end keeps the parameters of several rows apart: the second row uses
    // ":id1", ":p1" and so on. It appends the parameters and returns the matching bracket of
    // placeholders, so the two cannot drift apart.
    const auto valuesOf = [billKey](const CounterPayRow& p, int n, core::Params& params) {
        const QString k = QString::number(n);
        params.append({QStringLiteral(":id") + k, billKey});
        params.append({QStringLiteral(":p") + k, p.P_ID});
        params.append({QStringLiteral(":n") + k, p.PName});
        params.append({QStringLiteral(":r") + k, mv(p.Rate)});
        params.append({QStringLiteral(":y") + k, mv(p.YTotal)});
        params.append({QStringLiteral(":t") + k, mv(p.pTotal)});
        params.append({QStringLiteral(":rem") + k, textOrNull(p.Remark)});
        return QStringLiteral("(:id%1, :p%1, :n%1, :r%1, :y%1, :t%1, :rem%1)").arg(k);
    };
    // As the lines: one statement on a server, the kept one-row insert on the embedded engine.
    if (db.isSqlite()) {
        // The number stays 0 for each row, which gives the same statement text every time.
        for (const CounterPayRow& p : pays) {
            core::Params params;
            const QString row = valuesOf(p, 0, params);
            db.execKept(insert + row, params);
        }
        return;
    }
    QStringList rows;
    core::Params params;
    for (const CounterPayRow& p : pays)
        rows << valuesOf(p, int(rows.size()), params);
    if (!rows.isEmpty())
        db.execKept(insert + rows.join(QStringLiteral(", ")), params);
}

// The bill number alone decides whether a sale is stored. SettleCounterBill can ask this before
// the card server is called, and openCounterSave asks it again inside the transaction.
bool saleSaved(Db& db, const QString& BNo)
{
    return db.oneKept(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE BNo = :b"), {{":b", BNo}}).has_value();
}

std::optional<tableservice::MemberRow> memberByCardNo(Db& db, const QString& C_ID)
{
    try {
        return tableservice::findMemberByCardNo(db, C_ID);
    } catch (const UserError&) {
        return std::nullopt;   // a card of no member, or of several, gives no member's receipt
    }
}

// Separates the expected refusals, which reach the cashier in their own words, from real failures,
// which are also logged and dumped.
bool isRefusal(const std::exception& e)
{
    return dynamic_cast<const UserError*>(&e) != nullptr || dynamic_cast<const core::ConflictError*>(&e) != nullptr;
}

// The log entry and the dump are written before the cashier is told.
void recordFailure(const CounterSaleContext& ctx, const CounterSale& sale, const QString& text)
{
    try {
        // The log comes first, so it survives when the dump cannot be written. A context without a
        // valid time gets the current one.
        writeCounterSaveLog(ctx.programDir, text, ctx.settle.now.isValid() ? ctx.settle.now : QDateTime::currentDateTime());
        dumpCounterSale(QDir(ctx.programDir).filePath(QString::fromLatin1(kErrorBillFolder)), sale);
    } catch (const std::exception&) {
        // The cashier is told of the failed save even when its record could not be kept.
    }
}

} // namespace

// This function and the four after it let other code use the single steps of the save. They open
// no transaction, so the caller must hold one for the rows to stand or fall together.
void writeCounterPayRows(Db& db, qint64 billKey, const QList<CounterPayRow>& pays)
{
    writePayRows(db, billKey, pays);
}

int counterShiftForSale(Db& db, const CounterSaleContext& ctx)
{
    return shiftForSale(db, ctx);
}

void bookCounterLimitedSales(Db& db, const QList<OrderLine>& lines)
{
    bookLimitedSales(db, lines);
}

void writeCounterLines(Db& db, qint64 billKey, const CounterSale& sale, const CheckoutBill& priced)
{
    writeLines(db, billKey, sale, priced);
}

bool counterBillSaved(Db& db, const QString& BNo)
{
    return saleSaved(db, BNo);
}

std::optional<CounterSale> openCounterSave(Db& db, const CounterSale& sale, const CounterSaleContext& ctx,
                                           tableservice::SettleContext& s)
{
    s.classId = shiftForSale(db, ctx);
    tableservice::holdShift(db, s);
    if (saleSaved(db, sale.header.BNo))
        return std::nullopt;
    CounterSale fresh = sale;
    CalcCounterTotals(db, fresh, s.options);
    // Prices or schemes may have changed since the cashier saw the amount. The payments were
    // checked against the old sum, so a different one refuses the save.
    if (fresh.due() != sale.due())
        throw core::ConflictError(tableservice::kChangedMeanwhile);
    return fresh;
}

// Saves the sale or throws a message meant for the cashier. The checks that need no database come
// first, then the card server, then the transaction. The inner handler deals with errors once the
// card server step is over, the outer one with errors before it. An answer with alreadySaved set
// carries no key and no member.
CounterSaveResult SettleCounterBill(Db& db, const CounterSale& sale, const CounterSaleContext& ctx)
{
    checkSale(sale);
    const QString& BNo = sale.header.BNo;
    CounterSaveResult result;
    // A copy, because the opening steps write the shift into it while the caller's context is
    // const.
    tableservice::SettleContext s = ctx.settle;
    const QList<tableservice::SettlePay> cardPays = tableservice::cardPaysOf(settlePays(sale.pays));
    try {
        // A retry of a saved sale asks nothing of the card server: its debits were booked.
        if (s.cardServer && saleSaved(db, BNo)) {
            result.alreadySaved = true;
            return result;
        }
        bool posted = false;
        try {
            // Done outside the transaction: a rollback of the database could not take back what
            // another server has booked. posted remembers whether this happened, for the handler
            // below.
            posted = s.cardServer && tableservice::postCardServerDebits(db, BNo, cardPays, s);
        } catch (const core::DbError&) {
            // What the server may have taken is recorded as pending here: the next try finds it.
            throw UserError::numbered(1193, core::ProgramKind::Quillet);
        }
        try {
            core::Transaction tx(db);
            const std::optional<CounterSale> opened = openCounterSave(db, sale, ctx, s);
            if (!opened) {
                result.alreadySaved = true;
                return result;
            }
            const CounterSale& fresh = *opened;
            // An optional callback after each numbered step. The last call, 5, still comes before
            // the commit, so an exception thrown from it undoes the whole sale.
            const auto step = [&ctx](int n) {
                if (ctx.afterStep)
                    ctx.afterStep(n);
            };
            const qint64 billKey = writeHeader(db, sale, fresh.priced, s);
            step(1);
            bookLimitedSales(db, sale.lines);
            writeLines(db, billKey, sale, fresh.priced);
            step(2);
            writePayRows(db, billKey, sale.pays);
            step(3);
            // With a card server the debits are already booked there, and the note of them is
            // dropped in the same transaction as the bill: it disappears only if the bill is
            // really stored. Without one, the card payments are written to the local journal here.
            if (s.cardServer)
                tableservice::forgetCardServerDebits(db, BNo);
            else
                tableservice::writeStoredValueJournal(db, BNo, cardPays, s);
            step(4);
            const qint64 member = sale.header.CAut_ID;
            // The member is found by key or by card number, never both: with a key the card text
            // is passed empty.
            tableservice::UpdateMemberTotals(db, member, member != 0 ? QString() : sale.header.V_ID, fresh.due(), s.now);
            if (member != 0)
                result.member = tableservice::findClientByKey(db, member);
            else if (!sale.header.V_ID.isEmpty())
                result.member = memberByCardNo(db, sale.header.V_ID);
            step(5);
            tx.commit();
            // The key is handed out only after the commit, so a result with a key belongs to a
            // stored bill.
            result.Aut_ID = billKey;
            return result;
        } catch (const std::exception& e) {
            // By now the transaction object is gone, so the log and dump are written for a sale
            // that was not committed.
            const bool failure = !isRefusal(e);
            if (failure)
                recordFailure(ctx, sale, QString::fromUtf8(e.what()));
            try {
                // Works on the exception being handled, so it has to be called from inside this
                // handler.
                tableservice::rethrowAfterCardServer(db, BNo, s, posted);
            } catch (const std::exception& after) {
                // Thrown as a UserError, so the outer handler sees a refusal and does not log and
                // dump the same failure a second time.
                if (failure)
                    throw UserError(QString::fromUtf8(kCounterSaveFailed) + QLatin1Char('\n') + QString::fromUtf8(after.what()));
                throw;
            }
        }
    } catch (const std::exception& e) {
        if (isRefusal(e))
            throw;
        // Errors from before the transaction, such as a failed query for the saved bill, get here
        // unrecorded.
        recordFailure(ctx, sale, QString::fromUtf8(e.what()));
        throw UserError(QString::fromUtf8(kCounterSaveFailed) + QLatin1Char('\n') + QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- the dump

namespace {

using Fields = QList<std::pair<QString, QString>>;

// An invalid time becomes an empty text, which FieldReader::when turns back into an invalid time.
QString dt(const QDateTime& d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

// The names here are the ones loadCounterDump asks for, and a name missing from the file refuses
// the whole dump, so both must change together. Total is the exception: it is written for whoever
// reads the file and is not loaded.
Fields headerFields(const CounterSale& s)
{
    const CounterHeader& h = s.header;
    return {{"BNo", h.BNo},
            {"X_Date", dt(h.X_Date)},
            {"R_ID", h.R_ID},
            {"R_Name", h.R_Name},
            {"disFAAut_ID", QString::number(h.disFAAut_ID)},
            {"disCount", h.disCount.toString()},
            {"TCWay", h.TCWay},
            {"B_XFAut_ID", QString::number(h.B_XFAut_ID)},
            {"Remark", h.Remark},
            {"CAut_ID", QString::number(h.CAut_ID)},
            {"C_Name", h.C_Name},
            {"V_ID", s.header.V_ID},
            {"tcB_EmployeeAut_ID", QString::number(s.tcB_EmployeeAut_ID)},
            {"disMemo", s.disMemo},
            {"GathRemark", s.GathRemark},
            {"MRemark", s.plate},
            {"Total", s.due().toString()}};
}

// Flags are written as "1" and "0" because FieldReader::flag accepts nothing else. Each field
// listed here is asked for again on loading.
Fields lineFields(const OrderLine& l)
{
    const auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    return {{"B_ChuPinAut_ID", QString::number(l.B_ChuPinAut_ID)},
            {"C_ID", l.C_ID},
            {"C_Name", l.C_Name},
            {"Unit", l.Unit},
            {"DYPrice", l.DYPrice.toString()},
            {"YPrice", l.YPrice.toString()},
            {"SPrice", l.SPrice.toString()},
            {"isTJ", b(l.isTJ)},
            {"Amount", l.Amount.toString()},
            {"disCount", l.disCount.toString()},
            {"Total", l.Total.toString()},
            {"TypeName", l.TypeName},
            {"JGWay", l.JGWay},
            {"JPrice", l.JPrice.toString()},
            {"notePrice", l.notePrice.toString()},
            {"tcEAut_ID", QString::number(l.tcEAut_ID)},
            {"TCEName", l.TCEName},
            {"Operator", l.Operator},
            {"XDate", dt(l.XDate)},
            {"isPrice", b(l.isPrice)},
            {"isZJ", b(l.isZJ)},
            {"isTaoCan", b(l.isTaoCan)},
            {"B_TaoCanAut_ID", QString::number(l.B_TaoCanAut_ID)},
            {"TNo", QString::number(l.TNo)},
            {"No", QString::number(l.No)},
            {"Remark1", l.Remark1}};
}

Fields deliveryFields(const DeliveryRecord& d)
{
    return {{"CName", d.CName}, {"Tel", d.Tel}, {"Address", d.Address}};
}

Fields payFields(const CounterPayRow& p)
{
    return {{"Aut_ID", QString::number(p.Aut_ID)},
            {"XFMasterAut_ID", QString::number(p.XFMasterAut_ID)},
            {"P_ID", p.P_ID},
            {"PName", p.PName},
            {"Rate", p.Rate.toString()},
            {"YTotal", p.YTotal.toString()},
            {"pTotal", p.pTotal.toString()},
            {"Remark", p.Remark}};
}

void writeDumpFile(const QString& path, const QString& table, const QList<Fields>& rows)
{
    // QSaveFile writes to a temporary file and puts it in place at commit, so an error halfway
    // leaves no torn file and keeps an earlier dump of the same bill.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw core::Error(QStringLiteral("不能写入文件 %1").arg(path));
    QXmlStreamWriter x(&f);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("dataset"));
    x.writeAttribute(QStringLiteral("table"), table);
    for (const Fields& r : rows) {
        x.writeStartElement(QStringLiteral("row"));
        // Nothing of a failed sale is stored: every row goes in again at the next save.
        x.writeAttribute(QStringLiteral("state"), QStringLiteral("inserted"));
        for (const auto& [name, value] : r) {
            x.writeStartElement(QStringLiteral("field"));
            x.writeAttribute(QStringLiteral("name"), name);
            x.writeCharacters(value);
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndDocument();
    if (!f.commit())
        throw core::Error(QStringLiteral("不能写入文件 %1").arg(path));
}

// Returns each row as a map from field name to text, without judging the values. The table name in
// the file has to match, so a pay file under the name of a detail file is refused.
QList<QHash<QString, QString>> readDumpFile(const QString& path, const QString& table)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("找不到文件 %1").arg(QFileInfo(path).fileName()));
    QXmlStreamReader x(&f);
    QList<QHash<QString, QString>> rows;
    bool rightTable = false;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("dataset"))
            rightTable = x.attributes().value(QStringLiteral("table")) == table;
        else if (x.name() == QLatin1String("row"))
            rows.append(QHash<QString, QString>());
        else if (x.name() == QLatin1String("field") && !rows.isEmpty()) {
            const QString name = x.attributes().value(QStringLiteral("name")).toString();
            rows.last().insert(name, x.readElementText());
        }
    }
    // Tested only after the loop, because the reader also stops at broken or cut-off XML. Rows
    // read up to that point are thrown away.
    if (x.hasError() || !rightTable)
        throw UserError(QStringLiteral("文件 %1 不是保存失败的单据。").arg(QFileInfo(path).fileName()));
    return rows;
}

// Reads the fields of a dumped row, refusing one that is missing or does not read.
class FieldReader
{
public:
    FieldReader(const QHash<QString, QString>& row, const QString& file) : m_row(row), m_file(file) {}
    // A missing field is refused, an empty one is not: an empty remark is a normal value. The
    // other readers go through here and so refuse a missing field too.
    QString text(const char* name) const
    {
        const auto it = m_row.constFind(QString::fromLatin1(name));
        if (it == m_row.constEnd())
            bad(name);
        return *it;
    }
    Money money(const char* name) const
    {
        Money m;
        if (!Money::tryParse(text(name), &m))
            bad(name);
        return m;
    }
    qint64 integer(const char* name) const
    {
        bool ok = false;
        const qint64 v = text(name).toLongLong(&ok);
        if (!ok)
            bad(name);
        return v;
    }
    bool flag(const char* name) const
    {
        const QString t = text(name);
        if (t != QLatin1String("0") && t != QLatin1String("1"))
            bad(name);
        return t == QLatin1String("1");
    }
    // Empty is allowed and means "no time"; any other text must be an ISO date.
    QDateTime when(const char* name) const
    {
        const QString t = text(name);
        if (t.isEmpty())
            return {};
        const QDateTime d = QDateTime::fromString(t, Qt::ISODate);
        if (!d.isValid())
            bad(name);
        return d;
    }

private:
    // The dereference in text() relies on this never returning, since the iterator stands at the
    // end when it is called.
    [[noreturn]] void bad(const char* name) const
    {
        throw UserError(QStringLiteral("文件 %1 的字段 %2 不对，不能载入。").arg(m_file, QString::fromLatin1(name)));
    }
    // Held by reference, so the row must outlive its reader. In loadCounterDump the lists of rows
    // do.
    const QHash<QString, QString>& m_row;
    QString m_file;
};

// The endings of a dump's files: the bill K-12 gives K-12.xml and K-12Detail.xml, with either
// K-12Pay.xml or K-12SongCan.xml.
const QString kDetail = QStringLiteral("Detail.xml");
const QString kPay = QStringLiteral("Pay.xml");
const QString kDelivery = QStringLiteral("SongCan.xml");
const QString kHeader = QStringLiteral(".xml");

} // namespace

// Keeps ASCII letters, digits, "-" and "_" and drops the rest, so slashes, dots and blanks cannot
// shape a path: "A/12 3" becomes "A123". A number with none of the kept characters gives an empty
// name, which the callers refuse.
QString dumpName(const QString& BNo)
{
    QString out;
    for (const QChar c : BNo)
        if ((c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('-') || c == QLatin1Char('_'))
            out += c;
    return out;
}

// Header and lines are written first and the pay or delivery file last. listCounterDumps asks for
// all three, so a new dump that broke off in the middle is not offered for loading.
void dumpCounterSale(const QString& folder, const CounterSale& sale)
{
    const QString name = dumpName(sale.header.BNo);
    if (name.isEmpty())
        throw core::Error(QStringLiteral("单号不能作为文件名。"));
    if (!QDir().mkpath(folder))
        throw core::Error(QStringLiteral("不能建立文件夹 %1").arg(folder));
    const QDir dir(folder);
    writeDumpFile(dir.filePath(name + kHeader), QStringLiteral("XFMaster"), {headerFields(sale)});
    QList<Fields> lines;
    for (const OrderLine& l : sale.lines)
        lines << lineFields(l);
    writeDumpFile(dir.filePath(name + kDetail), QStringLiteral("XFDetail"), lines);
    if (sale.delivery) {
        writeDumpFile(dir.filePath(name + kDelivery), QStringLiteral("XFSongCan"), {deliveryFields(*sale.delivery)});
        return;
    }
    QList<Fields> pays;
    for (const CounterPayRow& p : sale.pays)
        pays << payFields(p);
    writeDumpFile(dir.filePath(name + kPay), QStringLiteral("XFPayList"), pays);
}

QStringList listCounterDumps(const QString& folder)
{
    const QDir dir(folder);
    QStringList out;
    for (const QString& f : dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
        // These are parts of a dump. The loop looks for header files and tests for the parts by
        // name.
        if (f.endsWith(kDetail) || f.endsWith(kPay) || f.endsWith(kDelivery))
            continue;
        const QString name = f.chopped(kHeader.size());
        // A name that dumpName would change cannot come from dumpCounterSale, and loadCounterDump
        // would refuse it, so it is not listed.
        if (!name.isEmpty() && name == dumpName(name) && dir.exists(name + kDetail)
            && (dir.exists(name + kPay) || dir.exists(name + kDelivery)))
            out << name;
    }
    return out;
}

// Rebuilds a sale from its files, or throws at the first thing that does not fit. The name is
// checked before it becomes part of a path. The calculated totals are not restored: priced stays
// at its default, so CalcCounterTotals has to run before the sale can be settled.
CounterSale loadCounterDump(const QString& folder, const QString& name)
{
    if (name.isEmpty() || name != dumpName(name))
        throw UserError(QStringLiteral("单号 %1 不能作为文件名。").arg(name));
    const QDir dir(folder);
    const auto headers = readDumpFile(dir.filePath(name + kHeader), QStringLiteral("XFMaster"));
    if (headers.size() != 1)
        throw UserError(QStringLiteral("文件 %1 不是保存失败的单据。").arg(name + kHeader));
    CounterSale s;
    const FieldReader h(headers.first(), name + kHeader);
    s.header.BNo = h.text("BNo");
    // The number inside the file must lead back to the file's own name, so a renamed or copied
    // header cannot bring in another bill's number.
    if (dumpName(s.header.BNo) != name)
        throw UserError(QStringLiteral("文件 %1 的单号不对，不能载入。").arg(name + kHeader));
    s.header.X_Date = h.when("X_Date");
    s.header.R_ID = h.text("R_ID");
    s.header.R_Name = h.text("R_Name");
    s.header.disFAAut_ID = h.integer("disFAAut_ID");
    s.header.disCount = h.money("disCount");
    s.header.TCWay = h.text("TCWay");
    s.header.B_XFAut_ID = h.integer("B_XFAut_ID");
    s.header.Remark = h.text("Remark");
    s.header.CAut_ID = h.integer("CAut_ID");
    s.header.C_Name = h.text("C_Name");
    s.header.V_ID = h.text("V_ID");
    s.tcB_EmployeeAut_ID = h.integer("tcB_EmployeeAut_ID");
    s.disMemo = h.text("disMemo");
    s.GathRemark = h.text("GathRemark");
    s.plate = h.text("MRemark");
    for (const auto& row : readDumpFile(dir.filePath(name + kDetail), QStringLiteral("XFDetail"))) {
        const FieldReader r(row, name + kDetail);
        OrderLine l;
        l.B_ChuPinAut_ID = r.integer("B_ChuPinAut_ID");
        l.C_ID = r.text("C_ID");
        l.C_Name = r.text("C_Name");
        l.Unit = r.text("Unit");
        l.DYPrice = r.money("DYPrice");
        l.YPrice = r.money("YPrice");
        l.SPrice = r.money("SPrice");
        l.isTJ = r.flag("isTJ");
        l.Amount = r.money("Amount");
        // The same limit as in checkSale, applied at loading so that a wrong quantity is reported
        // with its file.
        if (l.Amount <= Money())
            throw UserError(QStringLiteral("文件 %1 的字段 Amount 不对，不能载入。").arg(name + kDetail));
        l.disCount = r.money("disCount");
        l.Total = r.money("Total");
        l.TypeName = r.text("TypeName");
        l.JGWay = r.text("JGWay");
        l.JPrice = r.money("JPrice");
        l.notePrice = r.money("notePrice");
        l.tcEAut_ID = r.integer("tcEAut_ID");
        l.TCEName = r.text("TCEName");
        l.Operator = r.text("Operator");
        l.XDate = r.when("XDate");
        l.isPrice = r.flag("isPrice");
        l.isZJ = r.flag("isZJ");
        l.isTaoCan = r.flag("isTaoCan");
        l.B_TaoCanAut_ID = r.integer("B_TaoCanAut_ID");
        l.TNo = int(r.integer("TNo"));
        l.No = int(r.integer("No"));
        l.Remark1 = r.text("Remark1");
        s.lines.append(l);
    }
    // A delivery order's dump keeps its delivery record and has no pay rows.
    if (!dir.exists(name + kPay) && dir.exists(name + kDelivery)) {
        const auto records = readDumpFile(dir.filePath(name + kDelivery), QStringLiteral("XFSongCan"));
        if (records.size() != 1)
            throw UserError(QStringLiteral("文件 %1 不是保存失败的单据。").arg(name + kDelivery));
        const FieldReader r(records.first(), name + kDelivery);
        s.delivery = DeliveryRecord{.CName = r.text("CName"), .Tel = r.text("Tel"), .Address = r.text("Address")};
        return s;
    }
    // Also reached when both a pay and a delivery file exist: the pay rows are then loaded and the
    // delivery record stays empty. With neither file, the missing pay file is refused here.
    for (const auto& row : readDumpFile(dir.filePath(name + kPay), QStringLiteral("XFPayList"))) {
        const FieldReader r(row, name + kPay);
        CounterPayRow p;
        p.Aut_ID = r.integer("Aut_ID");
        p.XFMasterAut_ID = r.integer("XFMasterAut_ID");
        p.P_ID = r.text("P_ID");
        p.PName = r.text("PName");
        p.Rate = r.money("Rate");
        p.YTotal = r.money("YTotal");
        p.pTotal = r.money("pTotal");
        p.Remark = r.text("Remark");
        if (p.YTotal < Money() || p.pTotal < Money())
            throw UserError(QStringLiteral("文件 %1 的金额不对，不能载入。").arg(name + kPay));
        s.pays.append(p);
    }
    return s;
}

// Adds one entry to errorlog.ini under the time of the failure. An entry already there is not
// overwritten: a second failure within the same second gets the key with " #2" at its end, a third
// " #3".
void writeCounterSaveLog(const QString& programDir, const QString& text, const QDateTime& now)
{
    platform::IniFile ini(QDir(programDir).filePath(QStringLiteral("errorlog.ini")));
    const QString section = QString::fromLatin1(kCounterSaveLogSection);
    const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString key = stamp;
    for (int n = 2; !ini.readString(section, key, QString()).isEmpty(); ++n)
        key = stamp + QStringLiteral(" #%1").arg(n);
    ini.writeString(section, key, text);
}

} // namespace counter
