/*
 * Takes dishes and set meals onto a bill, first as a list in memory and then as XFDetail rows
 * written in one transaction. The loaders read dishes, set meals, specials in force and the stored
 * bill; a DishOrder keeps that bill in m_bill and the new lines in m_lines. New lines are edited
 * directly, while saved lines keep two states, `shown` and `edited`, whose difference is what save
 * writes. Save locks bill, table and changed lines in that order, compares them with what the
 * screen showed, then numbers, books, inserts and recalculates. For a reservation it only hands
 * the lines over in m_collected and leaves the database alone.
 */
#include "tableservice/logic/Ordering.h"

#include "core/logic/Errors.h"
#include "core/logic/KeyboardInput.h"
#include "core/logic/LimitedSale.h"
#include "core/logic/QueryPanel.h"
#include "tableservice/logic/TableRoutines.h"
#include "tableservice/logic/BillLock.h"
#include "tableservice/logic/OpenBill.h"

#include <QHash>
#include <QSet>

using core::Db;
using core::Money;
using core::Row;
using core::Rows;

namespace tableservice {

namespace {

// Units are numbered columns of the dish row, so k must be 1 to 3; an empty name means the dish
// has no such unit.
QString unitName(const Row& dish, int k)
{
    return dish.text(QStringLiteral("Unit%1").arg(k));
}

// The same k as in unitName picks the price, which keeps unit and price together: Unit2 goes with
// UPrice2.
Money unitPrice(const Row& dish, int k)
{
    return dish.money(QStringLiteral("UPrice%1").arg(k));
}

std::optional<Row> dishByCode(Db& db, const QString& C_ID)
{
    return db.one(QStringLiteral("SELECT * FROM B_ChuPin WHERE C_ID = :c ORDER BY Aut_ID"), {{":c", C_ID}});
}

// The values of one XFDetail row as column and value pairs. The columns and their order are the
// same for each line, and the batch insert in save depends on that because it takes the column
// names from the first line alone. The kitchen values come from the options of the save, not from
// the line.
core::Params lineValues(const OrderLine& l, qint64 billKey, const core::NewLineKitchen& kitchen)
{
    const bool given = l.TypeName == kGiven;
    return {{QStringLiteral("XFMasterAut_ID"), billKey},
            {QStringLiteral("B_ChuPinAut_ID"), l.B_ChuPinAut_ID},
            {QStringLiteral("No"), l.No},
            {QStringLiteral("C_ID"), l.C_ID},
            {QStringLiteral("C_Name"), l.C_Name},
            {QStringLiteral("Unit"), l.Unit},
            {QStringLiteral("DYPrice"), l.DYPrice.toVariant()},
            {QStringLiteral("YPrice"), l.YPrice.toVariant()},
            {QStringLiteral("SPrice"), l.SPrice.toVariant()},
            {QStringLiteral("isTJ"), l.isTJ ? 1 : 0},
            {QStringLiteral("Amount"), l.Amount.toVariant()},
            // A line given free at ordering stays free through the checkout.
            {QStringLiteral("SongAmount"), (given ? l.Amount : Money()).toVariant()},
            {QStringLiteral("disCount"), l.disCount.toVariant()},
            {QStringLiteral("Total"), l.Total.toVariant()},
            {QStringLiteral("TypeName"), l.TypeName},
            {QStringLiteral("Remark1"), l.Remark1},
            {QStringLiteral("JGWay"), l.JGWay},
            {QStringLiteral("JPrice"), l.JPrice.toVariant()},
            {QStringLiteral("tcEAut_ID"), l.tcEAut_ID},
            {QStringLiteral("TCEName"), l.TCEName},
            {QStringLiteral("Operator"), l.Operator},
            {QStringLiteral("XDate"), l.XDate},
            {QStringLiteral("isPrice"), l.isPrice ? 1 : 0},
            {QStringLiteral("isZJ"), l.isZJ ? 1 : 0},
            {QStringLiteral("isTaoCan"), l.isTaoCan ? 1 : 0},
            // Only a set meal's members carry its key: readers take any value there for one.
            {QStringLiteral("B_TaoCanAut_ID"), l.isMember() ? QVariant(l.B_TaoCanAut_ID) : keyOrNull(0)},
            {QStringLiteral("TNO"), l.TNo},
            {QStringLiteral("isPrint"), kitchen.isPrint ? 1 : 0},
            {QStringLiteral("isChuPin"), kitchen.isChuPin ? 1 : 0},
            {QStringLiteral("ChuPinAmount"), kitchen.ChuPinAmount.toVariant()}};
}

// An order moves its table to "已点菜" when the table carries this bill, or the party row of
// a shared table does; the state is compared as it stands after the caller's lock, so a
// table served or ordered for meanwhile takes the order too. A table that carries another
// bill (the party was cleared, the bill moved on) is left to that bill.
void markTableOrdered(Db& db, const QString& R_ID, const QString& BNo, const core::RoomStatusOptions& rooms)
{
    const core::SeenTable now = seeTable(db, R_ID);
    const bool inUse = now.iType == core::RoomOpened || now.iType == core::RoomOrdered || now.iType == core::RoomServed
                       || now.iType == core::RoomBillAsked;
    // A free or reserved table is left as it is. The empty number has to be ruled out here, since
    // it would compare equal to a table that carries no bill.
    if (now.nothingSeen || !inUse || BNo.isEmpty())
        return;
    const bool ownTable = now.bno == BNo;
    // The party rows are asked only when the table itself carries another number, so the ordinary
    // order costs no extra query.
    const bool party = !ownTable
                       && db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDTRoom WHERE R_ID = :r AND BNo = :b "
                                                   "AND COALESCE(isFinish, 0) = 0"),
                                    {{":r", R_ID}, {":b", BNo}})
                                  .toInt()
                              > 0;
    if (ownTable || party)
        core::SetRoomStatus(db, R_ID, core::KindState, core::RoomOrdered, BNo, now, rooms);
}

} // namespace

// All conditions must hold together: the flag, the date range, the time of day and the weekday.
// Dates and times are compared separately and with both ends included, so a special from the 1st
// to the 5th, 11:00 to 14:00, holds on the 3rd at 12:00 but not at 15:00.
bool specialInForce(const Row& s, const QDateTime& now)
{
    // Despite its name the flag does not lift the date limits; without it the special is out, with
    // it the checks below still apply.
    if (!s.flag(QStringLiteral("isForever")))
        return false;
    const QDate today = now.date();
    const QDateTime begin = s.dateTime(QStringLiteral("BeginDate"));
    const QDateTime end = s.dateTime(QStringLiteral("EndDate"));
    // An unset begin or end puts the special out of force; it does not count as an open range.
    if (!begin.isValid() || !end.isValid() || today < begin.date() || today > end.date())
        return false;
    const QTime t = now.time();
    const QDateTime from = s.dateTime(QStringLiteral("BeginTime"));
    const QDateTime to = s.dateTime(QStringLiteral("EndTime"));
    if (!from.isValid() || !to.isValid() || t < from.time() || t > to.time())
        return false;
    // Qt counts the weekday from 1 for Monday to 7 for Sunday, so a Sunday reads Week7.
    return s.flag(QStringLiteral("Week%1").arg(today.dayOfWeek()));
}

Rows specialsInForce(Db& db, const QDateTime& now)
{
    Rows out;
    // SQL narrows by the flag alone; dates, times and weekday are left to specialInForce, so the
    // list and the price lookup follow one rule.
    for (const Row& r : db.query(QStringLiteral("SELECT * FROM B_MRTJ WHERE isForever = 1 ORDER BY C_ID, Aut_ID")))
        if (specialInForce(r, now))
            out.append(r);
    return out;
}

// Specials belong to a dish and one of its units. When several are in force the lowest Aut_ID
// wins; with none the result is empty and the callers fall back to the unit's own price.
std::optional<Money> specialPrice(Db& db, const QString& C_ID, const QString& unit, const QDateTime& now)
{
    const Rows rows = db.query(QStringLiteral("SELECT * FROM B_MRTJ WHERE C_ID = :c AND Unit = :u AND isForever = 1 "
                                              "ORDER BY Aut_ID"),
                               {{":c", C_ID}, {":u", unit}});
    for (const Row& r : rows)
        if (specialInForce(r, now))
            return r.money(QStringLiteral("TPrice"));
    return std::nullopt;
}

// Each condition given narrows the list further; an empty category or a blank filter adds none.
// Metric or stopped dishes stay out, and a null in either column counts as not set.
Rows loadDishes(Db& db, const QString& category, const QString& filter, bool recommendedOnly)
{
    QString sql = QStringLiteral("SELECT * FROM B_ChuPin WHERE COALESCE(isMertic, 0) = 0 AND COALESCE(isStop, 0) = 0");
    core::Params p;
    if (recommendedOnly)
        sql += QStringLiteral(" AND isTJ = 1");
    if (!category.isEmpty()) {
        // The category matches as a prefix of the type's ID, so a category also brings the types
        // below it: "02" takes 02 and 0201 alike.
        sql += QStringLiteral(" AND B_ChuPinTypeAut_ID IN (SELECT Aut_ID FROM B_ChuPinType WHERE ID LIKE :cat ESCAPE '!')");
        p.append({QStringLiteral(":cat"), core::escapeLike(category) + QLatin1Char('%')});
    }
    const QString f = filter.trimmed();
    if (!f.isEmpty()) {
        // A code must begin with the filter, while JianPin and the name may contain it anywhere.
        // Typing "10" thus finds code 1005 but not code 210, unless that dish's name or JianPin
        // has "10" in it.
        sql += QStringLiteral(" AND (C_ID LIKE :start ESCAPE '!' OR LOWER(COALESCE(JianPin, '')) LIKE :part ESCAPE '!' "
                              "OR LOWER(COALESCE(C_Name, '')) LIKE :part ESCAPE '!')");
        p.append({QStringLiteral(":start"), core::escapeLike(f) + QLatin1Char('%')});
        p.append({QStringLiteral(":part"), containsPattern(f)});
    }
    sql += QStringLiteral(" ORDER BY C_ID");
    return db.query(sql, p);
}

Rows loadSetMeals(Db& db)
{
    return db.query(QStringLiteral("SELECT * FROM B_TaoCan WHERE COALESCE(isStop, 0) = 0 ORDER BY T_ID"));
}

// Looks up by key without testing isStop, so a set meal that has left the list of loadSetMeals is
// still found.
std::optional<Row> findSetMeal(Db& db, qint64 key)
{
    return db.one(QStringLiteral("SELECT * FROM B_TaoCan WHERE Aut_ID = :k"), {{":k", key}});
}

Rows loadSetMealComposition(Db& db, qint64 setMealKey)
{
    return db.query(QStringLiteral("SELECT * FROM B_TaoCanBOM WHERE B_TalCanAut_ID = :k ORDER BY Aut_ID"),
                    {{":k", setMealKey}});
}

// Set meal headers carry no number of their own and are left out, while members count. nextNumber
// and renumber continue from this figure.
int OrderBill::numberedLines() const
{
    int n = 0;
    for (const SavedLine& l : saved)
        if (!l.isTaoCan)
            ++n;
    return n;
}

namespace {

// Turns a stored row into a line with two equal states; the setters for saved lines touch only
// `edited`. lockSavedLines uses the same function to read the rows again, so both sides of its
// comparison are built alike.
SavedLine savedLineOf(const Row& r)
{
    SavedLine l;
    l.Aut_ID = r.integer(QStringLiteral("Aut_ID"));
    l.No = int(r.integer(QStringLiteral("No")));
    l.C_ID = r.text(QStringLiteral("C_ID"));
    l.C_Name = r.text(QStringLiteral("C_Name"));
    l.Unit = r.text(QStringLiteral("Unit"));
    l.disCount = r.money(QStringLiteral("disCount"));
    l.SongAmount = r.money(QStringLiteral("SongAmount"));
    l.TuiAmount = r.money(QStringLiteral("TuiAmount"));
    l.FeiAmount = r.money(QStringLiteral("FeiAmount"));
    l.isPrice = r.flag(QStringLiteral("isPrice"));
    l.isTaoCan = r.flag(QStringLiteral("isTaoCan"));
    l.B_TaoCanAut_ID = r.integer(QStringLiteral("B_TaoCanAut_ID"));
    l.shown.Amount = r.money(QStringLiteral("Amount"));
    l.shown.SPrice = r.money(QStringLiteral("SPrice"));
    l.shown.JGWay = r.text(QStringLiteral("JGWay"));
    l.shown.tcEAut_ID = r.integer(QStringLiteral("tcEAut_ID"));
    l.shown.TCEName = r.text(QStringLiteral("TCEName"));
    l.edited = l.shown;
    return l;
}

// Must name each column savedLineOf reads, and XFMasterAut_ID besides, by which lockSavedLines
// tells whether a line still belongs to the bill.
const QString kSavedLineColumns = QStringLiteral(
    "Aut_ID, XFMasterAut_ID, No, C_ID, C_Name, Unit, disCount, SongAmount, TuiAmount, FeiAmount, isPrice, isTaoCan, "
    "B_TaoCanAut_ID, Amount, SPrice, JGWay, tcEAut_ID, TCEName");

// The line's note with its earlier table codes replaced by `picked`, and how many tables
// that names; none names no table to serve at, which is refused.
QString banquetNote(const QString& note, const QString& picked, int& tables)
{
    const QString open = QStringLiteral("["), close = QStringLiteral("]");
    QString rest = note, inside;
    int count = 0;
    // The codes the note had before land in `inside`, which is not used again, so a second pick
    // replaces the first instead of adding to it.
    core::SplitBracketed(open, close, inside, count, rest);
    QString codes = picked, chosen;
    tables = 0;
    core::SplitBracketed(open, close, chosen, tables, codes);
    if (tables == 0)
        throw core::UserError(QStringLiteral("请选择上席的台号。"));
    // The note's own words come first, then whatever the pick holds outside brackets, then the
    // bracketed codes.
    return rest + codes + chosen;
}

} // namespace

// Reads the bill as the screen will show it; what save later compares against comes from here. If
// no row has the key, the number and table stay empty and nothing is thrown. The order by Aut_ID
// fixes the row positions that the setters for saved lines take.
OrderBill loadOrderBill(Db& db, qint64 billKey)
{
    OrderBill b;
    b.Aut_ID = billKey;
    if (const auto m = db.one(QStringLiteral("SELECT BNo, R_ID, MNum, Remark FROM XFMaster WHERE Aut_ID = :k"),
                              {{":k", billKey}})) {
        b.BNo = m->text(QStringLiteral("BNo"));
        b.R_ID = m->text(QStringLiteral("R_ID"));
        b.MNum = int(m->integer(QStringLiteral("MNum")));
        b.Remark = m->text(QStringLiteral("Remark"));
    }
    for (const Row& r : db.query(QStringLiteral("SELECT %1 FROM XFDetail WHERE XFMasterAut_ID = :k ORDER BY Aut_ID")
                                     .arg(kSavedLineColumns),
                                 {{":k", billKey}}))
        b.saved.append(savedLineOf(r));
    b.banquetTables = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFRoom WHERE XFMasterAut_ID = :k"), {{":k", billKey}}).toInt();
    // The highest set meal group on the bill, 0 when it has none, so that the first set meal gets
    // group 1.
    b.lastTNo = db.scalar(QStringLiteral("SELECT COALESCE(MAX(TNO), 0) FROM XFDetail WHERE XFMasterAut_ID = :k"),
                          {{":k", billKey}})
                    .toInt();
    return b;
}

// Fetches a number but writes no XFMaster row. The header waits in `takeout` until save inserts it
// together with the first lines, so an order given up leaves no empty bill behind.
OrderBill newTakeoutBill(Db& db, const TakeoutDefaults& d, const QDateTime& now)
{
    core::BillNoContext numbering = d.numbering;
    // Set on a copy, overriding whatever site the defaults carry.
    numbering.site = core::BillNoSite::FrontDesk;
    const QString BNo = core::GetBillNo(db, QStringLiteral("XFMasterWF"), QStringLiteral("BNo"), 1, numbering);
    if (BNo.isEmpty())
        throw core::UserError(QStringLiteral("外卖单号没有取到，请检查单据编号设置。"));
    OrderBill b;
    b.BNo = BNo;
    b.R_ID = kTakeoutTable;
    TakeoutHeader h;
    h.BNo = BNo;
    h.X_Date = now;
    h.disFAAut_ID = d.disFAAut_ID;
    h.B_XFAut_ID = d.XFAut_ID;
    h.TCWay = d.TCWay;
    h.OpenUser = d.operatorName;
    b.takeout = h;
    return b;
}

// The front desk's variant: a dish is added without an order taker, and without the questions and
// refusals of addDish. Lines get their number when added, the set meal mark goes on the members
// instead of the header, and a bill that already has lines can be saved without new ones.
OrderOptions frontDeskOrderOptions(core::ProgramKind program)
{
    OrderOptions o;
    o.program = program;
    o.orderTakerFirst = false;
    o.rooms = core::RoomStatusOptions::frontDesk();
    o.recalcCopy = core::RecalcCopy::TableFrontDesk;
    o.addRefusals = false;
    o.numberAtAdding = true;
    o.markSetMealParts = true;
    o.saveWithoutNewLines = true;
    return o;
}

// Affects only lines added afterwards; those already on the list keep the name and key they were
// given.
void DishOrder::setOrderTaker(qint64 employeeKey, const QString& name)
{
    m_takerKey = employeeKey;
    m_takerName = name;
}

// Must run after each change of price, quantity, discount, type or note price, as Total and JPrice
// are stored values. A member totals 0 because its header carries the price, and a header takes no
// discount. An ordinary line at 20 with quantity 3 and rate 0.9 gives 54.
void DishOrder::recompute(OrderLine& l) const
{
    if (l.isMember())
        l.Total = Money();
    else if (l.isTaoCan)
        l.Total = core::mulHalfEven(l.SPrice, l.Amount);
    else if (l.TypeName == kGiven)
        l.Total = Money();
    else
        l.Total = core::mulHalfEven(l.SPrice, l.Amount, l.disCount);
    // The surcharge of the notes is per portion, so it follows the quantity.
    l.JPrice = core::mulHalfEven(l.Amount, l.notePrice);
}

void DishOrder::newLineDefaults(OrderLine& l, const QDateTime& now) const
{
    l.Operator = m_opts.operatorName;
    l.XDate = now;
    // An operator who takes orders personally is entered by name only; the key is set just in the
    // other branch.
    if (m_opts.isBillMan) {
        l.TCEName = m_opts.operatorName;
    } else {
        l.TCEName = m_takerName;
        l.tcEAut_ID = m_takerKey;
    }
}

// Returns false when nothing was added without an error: a blank code, or a guest list question
// answered with no. Refusals are thrown. Both happen before the append, so the list is unchanged
// in either case.
bool DishOrder::addDish(Db& db, const QString& C_ID, const Ask& ask, const QDateTime& now)
{
    if (m_opts.orderTakerFirst && !m_opts.isBillMan && !hasOrderTaker())
        throw core::UserError::numbered(QStringLiteral("1089"), m_opts.program);
    if (C_ID.trimmed().isEmpty())
        return false;
    const auto dish = dishByCode(db, C_ID);
    if (!dish)
        throw core::UserError(QStringLiteral("没有编号为 %1 的出品。").arg(C_ID));
    if (!m_opts.reservation && m_opts.addRefusals) {
        if (dish->flag(QStringLiteral("isGQ")))
            throw core::UserError::numbered(QStringLiteral("1085"), m_opts.program);
        // Refused once the sold quantity reaches the limit: with a limit of 10, 9 sold passes and
        // 10 does not. The quantity being ordered is not weighed here; save asks CheckLimitedSale
        // for that.
        if (dish->flag(QStringLiteral("isXL"))
            && !(dish->money(QStringLiteral("ysAmount")) < dish->money(QStringLiteral("XlAmount"))))
            throw core::UserError::numbered(QStringLiteral("1086"), m_opts.program);
    }
    for (const OrderLine& l : m_lines) {
        if (!m_opts.addRefusals)
            break;
        // Looks at the unsaved list only, members of set meals included, and ignores case. A dish
        // already saved on the bill raises no question.
        if (l.C_ID.compare(C_ID, Qt::CaseInsensitive) != 0)
            continue;
        if (!m_opts.MultChuPin)
            throw core::UserError::numbered(QStringLiteral("1094"), m_opts.program);
        if (ask.addAgain && !ask.addAgain())
            return false;
        // One question is enough, however many lines carry the dish.
        break;
    }
    int unit = 1;
    // The chooser is called only when a second unit exists. An answer outside 1 to 3, or one
    // naming an empty unit, leaves the first unit in place.
    if (!unitName(*dish, 2).isEmpty() && ask.chooseUnit) {
        const int k = ask.chooseUnit(*dish);
        if (k >= 1 && k <= 3 && !unitName(*dish, k).isEmpty())
            unit = k;
    }
    OrderLine l;
    l.B_ChuPinAut_ID = dish->integer(QStringLiteral("Aut_ID"));
    l.C_ID = dish->text(QStringLiteral("C_ID"));
    l.C_Name = dish->text(QStringLiteral("C_Name"));
    l.Unit = unitName(*dish, unit);
    l.DYPrice = unitPrice(*dish, unit);
    // DYPrice keeps the list price while the special replaces the other two: list 48 and special
    // 38 give DYPrice 48, YPrice and SPrice 38, and isTJ set. A special equal to the list price is
    // not marked.
    l.SPrice = l.YPrice = specialPrice(db, l.C_ID, l.Unit, now).value_or(l.DYPrice);
    l.isTJ = l.SPrice != l.DYPrice;
    l.isPrice = dish->flag(QStringLiteral("isPrice"));
    l.isZJ = dish->flag(QStringLiteral("isZJ"));
    l.C_BarCode = dish->text(QStringLiteral("CodeBar"));
    l.isKCPrint = dish->flag(QStringLiteral("isKCPrint"));
    l.isPrint = core::newLineKitchen(m_opts.kitchen).isPrint;
    newLineDefaults(l, now);
    recompute(l);
    // Taken before the append, because nextNumber counts the list and would otherwise count this
    // line too.
    if (m_opts.numberAtAdding)
        l.No = nextNumber();
    m_lines.append(l);
    return true;
}

// The next free number over saved and new lines: three numbered lines on the bill and two on the
// list give 6.
int DishOrder::nextNumber() const
{
    int n = m_bill.numberedLines();
    for (const OrderLine& l : m_lines)
        if (!l.isTaoCan)
            ++n;
    return n + 1;
}

// Gives the new lines consecutive numbers again after a removal or after the saved lines changed
// beneath them. Headers get 0, in keeping with nextNumber, which skips them.
void DishOrder::renumber()
{
    if (!m_opts.numberAtAdding)
        return;
    int n = m_bill.numberedLines();
    for (OrderLine& l : m_lines)
        l.No = l.isTaoCan ? 0 : ++n;
}

// Adds a header line, which carries the price, followed by one line for each chosen dish. The
// portions are checked first, so a refusal leaves the list untouched.
void DishOrder::addSetMeal(const Row& setMeal, const Rows& chosen, const QDateTime& now)
{
    // A composition row without a quantity counts as one portion.
    const auto portions = [](const Row& r) {
        const Money a = r.money(QStringLiteral("Amount"));
        return a.isZero() ? Money::fromInt(1) : a;
    };
    Money sum;
    for (const Row& r : chosen)
        sum += portions(r);
    // The chosen portions must meet the set meal's count exactly, neither fewer nor more:
    // quantities 1, 0 and 2 count as 1 + 1 + 2 = 4.
    if (sum != setMeal.money(QStringLiteral("CPAmount")))
        throw core::UserError::numbered(QStringLiteral("1073"), m_opts.program);
    // The group number ties members to their header; it is never handed out twice on the
    // bill, also after a set meal was deleted from the list.
    int last = m_bill.lastTNo;
    for (const OrderLine& l : m_lines)
        last = std::max(last, l.TNo);
    // With 2 as the bill's highest group and 3 already on the list, this set meal becomes group 4.
    const int tno = last + 1;
    const qint64 key = setMeal.integer(QStringLiteral("Aut_ID"));

    OrderLine h;
    // On a header this field holds the key of the set meal, not of a dish.
    h.B_ChuPinAut_ID = key;
    h.C_ID = setMeal.text(QStringLiteral("T_ID"));
    const QString mark = QStringLiteral("[套餐]");
    h.C_Name = setMeal.text(QStringLiteral("TName")) + (m_opts.markSetMealParts ? QString() : mark);
    h.DYPrice = h.YPrice = h.SPrice = setMeal.money(QStringLiteral("TPrice"));
    h.Unit = QStringLiteral("套");
    h.isTaoCan = true;
    // The header leaves the set meal key at 0 and only the members carry it; this is what tells
    // the two apart within a group.
    h.B_TaoCanAut_ID = 0;
    h.TNo = tno;
    newLineDefaults(h, now);
    recompute(h);
    m_lines.append(h);
    // Members are given no price, as the header's price covers them all. They stand directly after
    // their header and share its TNo.
    for (const Row& r : chosen) {
        OrderLine m;
        m.B_ChuPinAut_ID = r.integer(QStringLiteral("B_ChuPinAut_ID"));
        m.C_ID = r.text(QStringLiteral("C_ID"));
        m.C_Name = r.text(QStringLiteral("C_Name")) + (m_opts.markSetMealParts ? mark : QString());
        m.Unit = r.text(QStringLiteral("Unit"));
        m.Amount = portions(r);
        if (m_opts.numberAtAdding)
            m.No = nextNumber();
        m.B_TaoCanAut_ID = key;
        m.TNo = tno;
        m.isPrint = core::newLineKitchen(m_opts.kitchen).isPrint;
        newLineDefaults(m, now);
        recompute(m);
        m_lines.append(m);
    }
}

namespace {

// Giving back goes through return and void with their rights, never through a quantity
// below nothing.
void requirePositive(Money amount)
{
    if (amount <= Money())
        throw core::UserError(QStringLiteral("数量必须大于 0。"));
}

} // namespace

// On a header the members are scaled along: going from 1 to 3 turns a member's 2 into 6, and going
// on from 3 to 2 makes it 4. On a member only that line changes.
void DishOrder::setAmount(int row, Money amount)
{
    requirePositive(amount);
    OrderLine& l = m_lines[row];
    if (l.isTaoCan) {
        // A zero quantity counts as one, which also keeps the division below from dividing by
        // zero.
        const Money before = l.Amount.isZero() ? Money::fromInt(1) : l.Amount;
        for (OrderLine& m : m_lines)
            if (m.isMember() && m.TNo == l.TNo) {
                m.Amount = core::mulDivHalfEven(m.Amount, amount, before);
                recompute(m);
            }
    }
    l.Amount = amount;
    recompute(l);
}

// Allowed only where the dish's isPrice flag was set. DYPrice keeps the list price, and isTJ can
// be switched on here but not off.
void DishOrder::setPrice(int row, Money price, bool markSpecial)
{
    OrderLine& l = m_lines[row];
    if (!l.isPrice)
        throw core::UserError(QStringLiteral("此出品不允许改价。"));
    l.SPrice = l.YPrice = price;
    if (markSpecial)
        l.isTJ = true;
    recompute(l);
}

// The rate is stored on any line, but recompute applies it neither to set meal lines nor to given
// ones.
void DishOrder::setDiscount(int row, Money rate)
{
    m_lines[row].disCount = rate;
    recompute(m_lines[row]);
}

// Set meal lines, an unknown unit number, a vanished dish and an empty unit are passed over
// silently. Otherwise the price is looked up afresh, so one entered by hand is lost, while the
// quantity stays.
void DishOrder::setUnit(Db& db, int row, int unit, const QDateTime& now)
{
    OrderLine& l = m_lines[row];
    if (l.isMember() || l.isTaoCan || unit < 1 || unit > 3)
        return;
    const auto dish = db.one(QStringLiteral("SELECT * FROM B_ChuPin WHERE Aut_ID = :k"), {{":k", l.B_ChuPinAut_ID}});
    if (!dish || unitName(*dish, unit).isEmpty())
        return;
    l.Unit = unitName(*dish, unit);
    l.DYPrice = unitPrice(*dish, unit);
    l.SPrice = l.YPrice = specialPrice(db, l.C_ID, l.Unit, now).value_or(l.DYPrice);
    l.isTJ = l.SPrice != l.DYPrice;
    recompute(l);
}

void DishOrder::setNotes(int row, const QString& typeName, const QString& notes, Money summedPrice)
{
    OrderLine& l = m_lines[row];
    // Any type other than the given one becomes an ordinary order, so this can also make a given
    // line payable again.
    l.TypeName = typeName == kGiven ? kGiven : kOrdered;
    l.JGWay = notes;
    // Kept per portion; recompute multiplies it by the quantity, so later quantity changes carry
    // the surcharge along.
    l.notePrice = summedPrice;
    recompute(l);
}

void DishOrder::giveLine(int row, const QString& approval)
{
    OrderLine& l = m_lines[row];
    // Tested before TypeName is set, so that giving the same line twice adds the mark to its name
    // once.
    if (l.TypeName != kGiven)
        l.C_Name += QStringLiteral("[赠单]");
    l.TypeName = kGiven;
    l.Remark1 = approval;
    recompute(l);
}

// A negative key clears both key and name. An empty name with a valid key changes the key and
// leaves the old name standing.
void DishOrder::setEmployee(int row, qint64 employeeKey, const QString& name)
{
    if (employeeKey < 0) {
        m_lines[row].tcEAut_ID = 0;
        m_lines[row].TCEName.clear();
        return;
    }
    m_lines[row].tcEAut_ID = employeeKey;
    if (!name.isEmpty())
        m_lines[row].TCEName = name;
}

void DishOrder::setTakerName(int row, const QString& name)
{
    m_lines[row].TCEName = name;
}

// Members are passed over because they follow their header. With 0 guests setAmount refuses the
// line.
void DishOrder::byGuests(int row, int guests)
{
    if (m_lines[row].isMember())
        return;
    setAmount(row, Money::fromInt(guests));
}

// Multiplies what is there, so each call multiplies again: at 4 tables a quantity of 2 becomes 8.
// Members follow through their header, and lines with a bracket in the note are skipped because
// serveAtTables has already set their quantity by table.
void DishOrder::byBanquetTables(int tables)
{
    if (tables <= 1)
        return;
    for (int i = 0; i < m_lines.size(); ++i)
        if (!m_lines[i].isMember() && !m_lines[i].JGWay.contains(QLatin1Char('[')))
            setAmount(i, m_lines[i].Amount * tables);
}

void DishOrder::serveAtTables(int row, const QString& picked)
{
    OrderLine& l = m_lines[row];
    int count = 0;
    // Throws when no table was picked, before the line is touched.
    const QString note = banquetNote(l.JGWay, picked, count);
    l.JGWay = note;
    // One portion for each table: three codes make the quantity 3. A member takes the note but
    // keeps its quantity, which is tied to the header.
    if (!l.isMember())
        setAmount(row, Money::fromInt(count));
}

void DishOrder::removeLine(int row)
{
    // A copy, not a reference: its type and group are still needed after the row has been removed.
    const OrderLine l = m_lines.at(row);
    if (l.isMember())
        throw core::UserError::numbered(QStringLiteral("1143"), m_opts.program);
    m_lines.removeAt(row);
    // Members cannot be removed singly, so they go with their header, found by the group number.
    if (l.isTaoCan)
        m_lines.removeIf([&](const OrderLine& m) { return m.isMember() && m.TNo == l.TNo; });
    renumber();
}

// Changes only the `edited` state; the stored row follows at save, where YPrice is set to the same
// price.
void DishOrder::setSavedPrice(int row, Money price)
{
    SavedLine& l = m_bill.saved[row];
    if (!l.isPrice)
        throw core::UserError(QStringLiteral("此出品不允许改价。"));
    l.edited.SPrice = price;
}

// Unlike setEmployee, an empty name given with a valid key does overwrite the old name.
void DishOrder::setSavedEmployee(int row, qint64 employeeKey, const QString& name)
{
    SavedLine& l = m_bill.saved[row];
    l.edited.tcEAut_ID = employeeKey < 0 ? 0 : employeeKey;
    l.edited.TCEName = employeeKey < 0 ? QString() : name;
}

void DishOrder::serveSavedAtTables(int row, const QString& picked)
{
    SavedLine& l = m_bill.saved[row];
    int count = 0;
    const QString note = banquetNote(l.edited.JGWay, picked, count);
    if (!l.isMember() && !l.isTaoCan) {
        // What the kitchen has had is lowered only by a return or a void, with their rights.
        if (Money::fromInt(count) < l.shown.Amount)
            throw core::UserError(QStringLiteral("已下单出品的数量只能由退菜或作废减少。"));
        l.edited.Amount = Money::fromInt(count);
    }
    l.edited.JGWay = note;
}

void DishOrder::setGuests(int guests)
{
    if (guests < 0)
        throw core::UserError(QStringLiteral("人数不可以小于 0。"));
    m_guests = guests;
}

void DishOrder::setBillRemark(const QString& remark)
{
    m_remark = remark;
}

// Puts a freshly loaded bill under the new lines, which stay. Unsaved changes to guests, remark
// and saved lines are replaced by what was loaded, and the new lines are renumbered after the
// saved ones.
void DishOrder::rebase(OrderBill bill)
{
    m_bill = std::move(bill);
    m_guests = m_bill.MNum;
    m_remark = m_bill.Remark;
    renumber();
}

// Covers the header and the saved lines only; new lines on the list are not counted here.
bool DishOrder::hasPendingChanges() const
{
    if (m_guests != m_bill.MNum || m_remark != m_bill.Remark)
        return true;
    for (const SavedLine& l : m_bill.saved)
        if (l.changed())
            return true;
    return false;
}

namespace {

// Locks the changed saved lines (by key, after the bill and its table) and refuses the save
// when any of them is gone, moved or changed since the screen showed it.
void lockSavedLines(Db& db, qint64 billKey, const QList<SavedLine>& changed)
{
    if (changed.isEmpty())
        return;
    QStringList marks;
    core::Params keys;
    for (qsizetype i = 0; i < changed.size(); ++i) {
        marks << QStringLiteral(":l%1").arg(i);
        keys.append({marks.last(), changed[i].Aut_ID});
    }
    const QString in = marks.join(QStringLiteral(", "));
    // Writes each quantity back to itself, which changes nothing but makes the database hold the
    // rows until the transaction ends. It has to come before the read, or another station could
    // change a line between the two.
    db.exec(QStringLiteral("UPDATE XFDetail SET Amount = Amount WHERE Aut_ID IN (%1)").arg(in), keys);
    QHash<qint64, SavedLine> now;
    // A line that has moved to another bill is left out here, so the check below treats it as
    // gone.
    for (const Row& r : db.query(QStringLiteral("SELECT %1 FROM XFDetail WHERE Aut_ID IN (%2)").arg(kSavedLineColumns, in), keys))
        if (r.integer(QStringLiteral("XFMasterAut_ID")) == billKey)
            now.insert(r.integer(QStringLiteral("Aut_ID")), savedLineOf(r));
    for (const SavedLine& l : changed) {
        // The given, returned and voided amounts are compared besides the shown state, so a return
        // booked elsewhere since the bill was loaded stops the save although Amount itself is
        // unchanged.
        const auto it = now.constFind(l.Aut_ID);
        if (it == now.constEnd() || !(it->shown == l.shown) || it->SongAmount != l.SongAmount
            || it->TuiAmount != l.TuiAmount || it->FeiAmount != l.FeiAmount)
            throw core::ConflictError(kChangedMeanwhile);
    }
}

} // namespace

// Works on copies until the commit. An exception before it leaves the new lines and the edits in
// memory as they were, so the save can be tried again. A result with `saved` false means there was
// nothing to write.
SaveOrderResult DishOrder::save(Db& db)
{
    SaveOrderResult result;
    QList<SavedLine> changed;
    for (const SavedLine& l : m_bill.saved)
        if (l.changed())
            changed.append(l);
    const bool headerChanged = m_guests != m_bill.MNum || m_remark != m_bill.Remark;
    // With saveWithoutNewLines a bill that has lines goes through the whole save even when nothing
    // changed, which recalculates it and marks its table.
    const bool more = !changed.isEmpty() || headerChanged || (m_opts.saveWithoutNewLines && !m_bill.saved.isEmpty());
    if (m_lines.isEmpty() && !more)
        return result;
    // The front desks send nothing for a bill without any line, not even its header.
    if (m_opts.saveWithoutNewLines && m_lines.isEmpty() && m_bill.saved.isEmpty())
        return result;
    // Numbers and print flags are set on this copy, so a failed save does not leave them on the
    // list.
    QList<OrderLine> lines = m_lines;
    for (const OrderLine& l : lines)
        requirePositive(l.Amount);
    const core::NewLineKitchen kitchen = core::newLineKitchen(m_opts.kitchen);
    // Nothing reaches the database here and the result carries no bill number. Headers take a
    // place in the count but no number: a set meal with two members numbers them 2 and 3.
    if (m_opts.reservation) {
        int c = 0;
        for (OrderLine& l : lines) {
            ++c;
            if (!l.isTaoCan)
                l.No = c;
            l.isPrint = kitchen.isPrint;
        }
        m_collected = lines;
        m_lines.clear();
        result.saved = true;
        return result;
    }

    core::Transaction tx(db);
    qint64 billKey = m_bill.Aut_ID;
    QString BNo, R_ID;
    if (billKey == 0 && m_bill.takeout) {
        // A takeout bill is written with its first lines, in this transaction: rolled back,
        // it leaves nothing the next attempt could point at.
        const TakeoutHeader& h = *m_bill.takeout;
        BNo = h.BNo;
        R_ID = kTakeoutTable;
        // The bill number also serves as the card number. The key returned is the one the lines
        // inserted below refer to.
        billKey = db.insertRow(QStringLiteral("XFMaster"),
                               {{QStringLiteral("BNo"), h.BNo},
                                {QStringLiteral("X_ID"), h.BNo},
                                {QStringLiteral("X_Date"), h.X_Date},
                                {QStringLiteral("R_ID"), kTakeoutTable},
                                {QStringLiteral("R_Name"), kTakeoutTable},
                                {QStringLiteral("disFAAut_ID"), keyOrNull(h.disFAAut_ID)},
                                {QStringLiteral("B_XFAut_ID"), keyOrNull(h.B_XFAut_ID)},
                                {QStringLiteral("TCWay"), h.TCWay},
                                {QStringLiteral("MNum"), m_guests},
                                {QStringLiteral("Remark"), m_remark},
                                {QStringLiteral("OpenUser"), h.OpenUser}},
                               QStringLiteral("Aut_ID"));
    } else {
        // The bill first, then its table, then the lines it changes; what the save writes
        // from (the bill being open, its table, the lines already on it) is read only after
        // they are held.
        const Row bill = lockOpenBill(db, billKey, QStringLiteral("此单已被其他站点结账或删除，点菜未保存。"));
        BNo = bill.text(QStringLiteral("BNo"));
        // Table and number are taken from the locked row rather than from m_bill, since the bill
        // may have moved to another table since it was loaded.
        R_ID = bill.text(QStringLiteral("R_ID"));
        lockTables(db, {R_ID});
        lockSavedLines(db, billKey, changed);
        if (headerChanged) {
            const auto now = db.one(QStringLiteral("SELECT MNum, Remark FROM XFMaster WHERE Aut_ID = :k"), {{":k", billKey}});
            // The stored header must still equal the one that was loaded; otherwise this save
            // would overwrite another station's change.
            if (!now || int(now->integer(QStringLiteral("MNum"))) != m_bill.MNum
                || now->text(QStringLiteral("Remark")) != m_bill.Remark)
                throw core::ConflictError(kChangedMeanwhile);
            db.updateRow(QStringLiteral("XFMaster"), {{QStringLiteral("MNum"), m_guests}, {QStringLiteral("Remark"), m_remark}},
                         {{QStringLiteral("Aut_ID"), billKey}});
        }
    }
    // Lines are numbered after those the bill has now (another station may have ordered).
    int c = db.scalar(m_opts.numberAtAdding
                          ? QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k AND COALESCE(isTaoCan, 0) = 0")
                          : QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = :k"),
                      {{":k", billKey}})
                .toInt();
    // A takeout bill being written for the first time has no table to mark.
    if (!m_bill.takeout)
        markTableOrdered(db, R_ID, BNo, m_opts.rooms);
    // Only a dish marked limited can be refused or booked; the others are not asked about.
    QSet<QString> limited;
    {
        QStringList marks;
        core::Params codes;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            marks << QStringLiteral(":c%1").arg(i);
            codes.append({marks.last(), lines[i].C_ID});
        }
        for (const SavedLine& l : changed) {
            // Placeholders go on from the count so far, so the saved lines' names do not collide
            // with those of the new lines.
            marks << QStringLiteral(":c%1").arg(marks.size());
            codes.append({marks.last(), l.C_ID});
        }
        // With no codes the IN list would be empty, which is not valid in standard SQL.
        if (!marks.isEmpty())
            for (const Row& r : db.query(QStringLiteral("SELECT DISTINCT C_ID FROM B_ChuPin WHERE isXL = 1 AND C_ID IN (%1)")
                                             .arg(marks.join(QStringLiteral(", "))),
                                         codes))
                limited.insert(r.text(QStringLiteral("C_ID")));
    }
    const auto refuseLimited = [](const QString& name, Money rest) {
        throw core::UserError(QStringLiteral("出品【%1】限量销售，剩下%2").arg(name, rest.toString()));
    };
    // Final numbers are given here, under the lock, and may differ from those shown while
    // ordering. Headers take no number, but without numberAtAdding they still use up a place,
    // matching the count above.
    for (OrderLine& l : lines) {
        if (!l.isTaoCan)
            l.No = ++c;
        else if (!m_opts.numberAtAdding)
            ++c;
        l.isPrint = kitchen.isPrint;
        // A separate variable because the check gets it by reference; after a refusal it holds the
        // rest that the message names.
        Money quantity = l.Amount;
        if (limited.contains(l.C_ID) && !core::CheckLimitedSale(db, l.C_ID, quantity))
            refuseLimited(l.C_Name, quantity);
    }
    // A saved line served at more tables sells the difference.
    for (const SavedLine& l : changed) {
        // Going from 3 to 5 tables asks the limit for 2, as the first 3 were ordered before.
        Money more = l.edited.Amount - l.shown.Amount;
        if (more > Money() && limited.contains(l.C_ID) && !core::CheckLimitedSale(db, l.C_ID, more))
            refuseLimited(l.C_Name, more);
    }
    // Many lines to a statement on a server, where each statement is a round trip; the
    // embedded engine binds many names slower than it runs small statements, and runs the
    // one-line insert prepared once for every line (and the next save).
    const qsizetype kPerStatement = db.isSqlite() ? 1 : 30;
    for (qsizetype from = 0; from < lines.size(); from += kPerStatement) {
        // The last statement takes what remains: 70 lines on a server go out as 30, 30 and 10.
        const qsizetype n = qMin(kPerStatement, lines.size() - from);
        QStringList columns, rows;
        core::Params params;
        for (qsizetype i = 0; i < n; ++i) {
            const core::Params values = lineValues(lines[from + i], billKey, kitchen);
            QStringList cells;
            for (qsizetype c = 0; c < values.size(); ++c) {
                // The column list is built from the first line only; the other rows rely on
                // lineValues keeping the same order.
                if (i == 0)
                    columns << values[c].first;
                // Line and column together make the name unique within the statement, for example
                // :v2_5.
                const QString name = QStringLiteral(":v%1_%2").arg(i).arg(c);
                cells << name;
                params.append({name, values[c].second});
            }
            rows << QLatin1Char('(') + cells.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        const QString sql = QStringLiteral("INSERT INTO XFDetail (%1) VALUES %2")
                                .arg(columns.join(QStringLiteral(", ")), rows.join(QStringLiteral(", ")));
        if (kPerStatement == 1)
            db.execKept(sql, params);
        else
            db.exec(sql, params);
    }
    // Only the fields that differ are written, so the rest of the row keeps what it holds. A
    // changed price goes into SPrice and YPrice alike, and an employee key of 0 is stored as no
    // key.
    for (const SavedLine& l : changed) {
        core::Params values;
        if (l.edited.SPrice != l.shown.SPrice)
            values << std::pair<QString, QVariant>(QStringLiteral("SPrice"), l.edited.SPrice.toVariant())
                   << std::pair<QString, QVariant>(QStringLiteral("YPrice"), l.edited.SPrice.toVariant());
        if (l.edited.Amount != l.shown.Amount)
            values << std::pair<QString, QVariant>(QStringLiteral("Amount"), l.edited.Amount.toVariant());
        if (l.edited.JGWay != l.shown.JGWay)
            values << std::pair<QString, QVariant>(QStringLiteral("JGWay"), l.edited.JGWay);
        if (l.edited.tcEAut_ID != l.shown.tcEAut_ID || l.edited.TCEName != l.shown.TCEName)
            values << std::pair<QString, QVariant>(QStringLiteral("tcEAut_ID"), keyOrNull(l.edited.tcEAut_ID))
                   << std::pair<QString, QVariant>(QStringLiteral("TCEName"), l.edited.TCEName);
        db.updateRow(QStringLiteral("XFDetail"), values, {{QStringLiteral("Aut_ID"), l.Aut_ID}});
    }
    // The totals are part of the save: a station that dies after the commit leaves none behind.
    core::RecalcBill(db, BNo, m_opts.recalc, m_opts.recalcCopy);
    tx.commit();
    // Committed: the list is gone before anything else can fail, so it is never saved twice.
    m_lines.clear();
    result.saved = true;
    result.BNo = BNo;
    // From now on the takeout bill is an ordinary stored one: with its key set and the header
    // dropped, the next save locks it instead of inserting it again.
    if (m_bill.takeout) {
        m_bill.Aut_ID = billKey;
        m_bill.takeout.reset();
    }
    m_bill.MNum = m_guests;
    m_bill.Remark = m_remark;
    // What was written becomes the new basis for comparison, so the same edits are not sent twice.
    // The lines just inserted are not added to `saved`; loading the bill again and calling rebase
    // brings them in.
    for (SavedLine& l : m_bill.saved)
        l.shown = l.edited;
    // Keeps the groups just saved in the reckoning now that the list is empty, so the next set
    // meal gets a higher number.
    for (const OrderLine& l : lines)
        m_bill.lastTNo = std::max(m_bill.lastTNo, l.TNo);
    return result;
}

} // namespace tableservice
