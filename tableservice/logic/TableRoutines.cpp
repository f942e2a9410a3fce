/*
 * Holds the queries and small rules behind bill lists, client, staff and note pickers, meal
 * periods and dish units, and writes rows to S_Log. The loading functions run a query and hand
 * back its rows; filterBillList, findBillByClient and filterServerMen then work on such rows in
 * memory, so narrowing a list costs no further query. Rows passed to them must carry the columns
 * they read, as those from LoadBillList and loadServerMen do. Nothing is remembered between calls
 * except the constant list of meal periods; chosen notes add up in the caller's NoteChoice.
 */
#include "tableservice/logic/TableRoutines.h"
#include "core/logic/QueryPanel.h"

namespace tableservice {

using core::Db;
using core::Money;
using core::Row;
using core::Rows;

void WriteBillLog(Db& db, const QString& operatorName, const QString& R_ID, const QString& BNo,
                  const QString& action, const QString& text)
{
    // No transaction is opened here, so a caller that needs the log row to stand or fall with
    // other writes has to provide one. QString("") is empty but not null, which Qt tells apart
    // from QString().
    db.exec(QStringLiteral("INSERT INTO S_Log (R_ID, BNo, sType, Operator, LDate, Log, Log1) "
                           "VALUES (:rid, :bno, :type, :op, :now, :log, :log1)"),
            {{":rid", R_ID},
             {":bno", BNo},
             {":type", action},
             {":op", operatorName},
             {":now", db.serverNow()},
             {":log", text},
             {":log1", QString("")}});
}

// Bills of any state count, since isFinish is not looked at: a card number on a finished bill
// exists too.
bool TableCardExists(Db& db, const QString& cardNo)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE X_ID = :card"), {{":card", cardNo}}).toInt() > 0;
}

// On false the three output strings keep whatever the caller had in them, so test the result
// before using them.
bool GetShiftTimes(Db& db, qint64 key, QString& BeginDate, QString& EndDate, QString& OrderDate)
{
    const Rows rows = db.query(QStringLiteral("SELECT BeginDate, EndDate, OrderDate FROM B_BC WHERE Aut_ID = :k"),
                               {{":k", key}});
    if (rows.size() != 1)
        return false;
    // A missing or invalid time becomes an empty string for that field alone, and the function
    // still returns true. A valid half past seven becomes "07:30:00".
    auto time = [&](const char* field) {
        const QDateTime t = rows.first().dateTime(QString::fromLatin1(field));
        return t.isValid() ? t.time().toString(QStringLiteral("HH:mm:ss")) : QString();
    };
    BeginDate = time("BeginDate");
    EndDate = time("EndDate");
    OrderDate = time("OrderDate");
    return true;
}

QList<MealPeriodRow> loadMealPeriods(Db& db)
{
    QList<MealPeriodRow> out;
    for (const Row& r : db.query(QStringLiteral("SELECT Aut_ID, B_Name FROM B_BC ORDER BY Aut_ID")))
        out.append({r.integer(QStringLiteral("Aut_ID")), r.text(QStringLiteral("B_Name"))});
    return out;
}

// The list is built on the first call and lives until the program ends, so the returned reference
// may be kept.
const QList<MealPeriod>& boardMealPeriods()
{
    // "整天" ends at the last second of the day: a bill opened at 23:59:30 belongs to it.
    static const QList<MealPeriod> periods{
        {QStringLiteral("早市餐饮"), QTime(7, 0), QTime(9, 0)},
        {QStringLiteral("中餐"), QTime(11, 0), QTime(13, 0)},
        {QStringLiteral("晚餐"), QTime(17, 0), QTime(19, 0)},
        {QStringLiteral("夜市餐饮"), QTime(20, 0), QTime(22, 0)},
        {QStringLiteral("整天"), QTime(0, 0), QTime(23, 59, 59)},
    };
    return periods;
}

// The name must match exactly; an unknown one gives nullopt rather than a default period.
std::optional<MealPeriod> boardMealPeriod(const QString& name)
{
    for (const MealPeriod& p : boardMealPeriods())
        if (p.name == name)
            return p;
    return std::nullopt;
}

// Any text other than the four listed means today. With a today of 1 March 2023, "前天" gives 27
// February.
QDate dayChoice(const QString& choice, const QDate& today)
{
    if (choice == QStringLiteral("昨天"))
        return today.addDays(-1);
    if (choice == QStringLiteral("前天"))
        return today.addDays(-2);
    if (choice == QStringLiteral("明天"))
        return today.addDays(1);
    if (choice == QStringLiteral("后天"))
        return today.addDays(2);
    return today;
}

// Both ends are inclusive: with 11:00 to 13:00, a bill at 13:00:00 is listed and one at 13:00:01
// is not. Both times fall on the same day, so begin must not be later than end. Aut_ID keeps bills
// of the same moment in a stable order.
Rows LoadBillList(Db& db, const QDate& day, const QTime& begin, const QTime& end)
{
    return db.query(QStringLiteral("SELECT Aut_ID, BNo, X_ID, R_ID, R_Name, X_Date, C_Name, isFinish FROM XFMaster "
                                   "WHERE X_Date >= :from AND X_Date <= :to ORDER BY X_Date, Aut_ID"),
                    {{":from", QDateTime(day, begin)}, {":to", QDateTime(day, end)}});
}

Rows filterBillList(const Rows& rows, BillListFilter filter)
{
    if (filter == BillListFilter::All)
        return rows;
    const bool finished = filter == BillListFilter::Finished;
    Rows out;
    for (const Row& r : rows)
        if (r.flag(QStringLiteral("isFinish")) == finished)
            out.append(r);
    return out;
}

// The whole name must match, ignoring case, and the first match wins. The index is valid only for
// the list passed in, so search the filtered list if that is the one shown.
int findBillByClient(const Rows& rows, const QString& name)
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].text(QStringLiteral("C_Name")).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString containsPattern(const QString& typed)
{
    // Wildcards in the typed text are escaped before the outer percent signs are added; the other
    // way round those would be escaped too. Lower case pairs with LOWER() in searchClients, so
    // "Ab" becomes "%ab%".
    return QLatin1Char('%') + core::escapeLike(typed.toLower()) + QLatin1Char('%');
}

Rows loadServerMen(Db& db)
{
    // The inner join drops an employee whose department key matches no department. A null isStop
    // counts as not stopped.
    return db.query(QStringLiteral("SELECT e.Aut_ID, e.E_ID, e.E_Name, e.isManger, e.isServer, d.DepName "
                                   "FROM B_Employee e JOIN B_DepartMent d ON d.Aut_ID = e.B_DepartMentChuPinAut_ID "
                                   "WHERE COALESCE(e.isStop, 0) = 0 ORDER BY e.E_ID, e.Aut_ID"));
}

Rows loadDepartments(Db& db)
{
    return db.query(QStringLiteral("SELECT Aut_ID, DepID, DepName FROM B_DepartMent ORDER BY DepID, Aut_ID"));
}

// An empty value keeps everyone for Code and Name, but for Department it matches only rows with an
// empty DepName.
Rows filterServerMen(const Rows& all, const ServerManFilter& filter)
{
    auto keep = [&](const Row& r) {
        switch (filter.kind) {
        case ServerManFilter::Kind::None: return true;
        case ServerManFilter::Kind::Department: return r.text(QStringLiteral("DepName")) == filter.value;
        case ServerManFilter::Kind::Managers: return r.flag(QStringLiteral("isManger"));
        case ServerManFilter::Kind::Waiters: return r.flag(QStringLiteral("isServer"));
        case ServerManFilter::Kind::Code: return filter.value.isEmpty() || r.text(QStringLiteral("E_ID")) == filter.value;
        case ServerManFilter::Kind::Name: return filter.value.isEmpty() || r.text(QStringLiteral("E_Name")) == filter.value;
        }
        return true;
    };
    Rows out;
    for (const Row& r : all)
        if (keep(r))
            out.append(r);
    return out;
}

// Conditions are joined with AND, and each typed field adds its SQL term and its parameter
// together, so placeholders and values stay in step. Typed text travels only as a parameter, never
// in the SQL string.
Rows searchClients(Db& db, ClientPage page, const ClientSearch& search)
{
    QStringList terms{QStringLiteral("iType = :type")};
    core::Params params;
    const int type = page == ClientPage::Regular ? 1 : page == ClientPage::Members ? 3 : 2;
    params.append({QStringLiteral(":type"), type});
    // Several columns for one field are joined with OR, and the brackets keep that OR from
    // swallowing the neighbouring AND terms. For the phone field "138" is looked for in Tel or
    // Mobile, with :tel bound once as "%138%" for both places.
    auto contains = [&](const QString& typed, const QStringList& columns, const QString& ph) {
        if (typed.isEmpty())
            return;
        QStringList any;
        for (const QString& c : columns)
            any.append(QStringLiteral("LOWER(COALESCE(%1, '')) LIKE %2 ESCAPE '!'").arg(c, ph));
        terms.append(QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
        params.append({ph, containsPattern(typed)});
    };
    contains(search.code, {QStringLiteral("C_ID")}, QStringLiteral(":code"));
    contains(search.name, {QStringLiteral("C_Name")}, QStringLiteral(":name"));
    // Fields that do not apply to the page are ignored even when filled in, so text left from
    // another page cannot narrow the result.
    if (page != ClientPage::Members)
        contains(search.aName, {QStringLiteral("aName")}, QStringLiteral(":aname"));
    if (page == ClientPage::Groups)
        contains(search.linkMan, {QStringLiteral("LinkMan")}, QStringLiteral(":link"));
    contains(search.tel, {QStringLiteral("Tel"), QStringLiteral("Mobile")}, QStringLiteral(":tel"));
    if (page != ClientPage::Groups)
        contains(search.carNo, {QStringLiteral("CarNo")}, QStringLiteral(":car"));
    return db.query(QStringLiteral("SELECT Aut_ID, C_ID, C_Name, aName, Tel, Mobile, CarNo, LinkMan FROM B_Client "
                                   "WHERE %1 ORDER BY C_ID, Aut_ID")
                        .arg(terms.join(QStringLiteral(" AND "))),
                    params);
}

Rows loadActiveEmployees(Db& db)
{
    return db.query(QStringLiteral("SELECT Aut_ID, E_ID, E_Name FROM B_Employee WHERE COALESCE(isStop, 0) = 0 ORDER BY E_ID"));
}

Rows loadConsumptionTypes(Db& db)
{
    return db.query(QStringLiteral("SELECT Aut_ID, X_ID, XWay, PerMoney, FWL, ZDXF, XType, RoomMoney FROM B_XF ORDER BY Aut_ID"));
}

Rows loadGroupContacts(Db& db, qint64 groupKey)
{
    return db.query(QStringLiteral("SELECT Aut_ID, B_ClientAut_ID, MName, Tel FROM B_ClientList "
                                   "WHERE B_ClientAut_ID = :g ORDER BY Aut_ID"),
                    {{":g", groupKey}});
}

ChosenClient clientOf(const Row& client)
{
    return {client.integer(QStringLiteral("Aut_ID")), client.text(QStringLiteral("C_ID")),
            client.text(QStringLiteral("C_Name"))};
}

// Only the name changes; key and code remain the group's, so the choice still refers to the
// group's client record.
ChosenClient contactOf(const ChosenClient& group, const QString& contactName)
{
    return {group.key, group.code, contactName};
}

Rows loadBanquetTables(Db& db, const QString& BNo)
{
    return db.query(QStringLiteral("SELECT Aut_ID, R_ID, TName, R_Name, isSel FROM XFRoom WHERE BNo = :bno ORDER BY Aut_ID"),
                    {{":bno", BNo}});
}

// Codes "A1" and "A2" give "[A1][A2]"; an empty list gives an empty string.
QString banquetTablesText(const QStringList& checkedCodes)
{
    QString out;
    for (const QString& code : checkedCodes)
        out += QLatin1Char('[') + code + QLatin1Char(']');
    return out;
}

Rows loadBillRemarks(Db& db)
{
    return db.query(QStringLiteral("SELECT Aut_ID, BR_ID, BRWay, JPrice FROM B_BillRemrak ORDER BY BR_ID, Aut_ID"));
}

// The separator goes only between phrases, so the first one gets no leading semicolon: "A" and
// then "B" give "A;B".
QString appendPhrase(const QString& text, const QString& phrase)
{
    if (text.isEmpty())
        return phrase;
    return text + QLatin1Char(';') + phrase;
}

Rows loadDishNotes(Db& db, qint64 dishKey)
{
    return db.query(QStringLiteral("SELECT Aut_ID, J_ID, JGWay, JPrice, B_JGAut_ID FROM B_ChuPinJGWay "
                                   "WHERE B_ChuPinAut_ID = :d ORDER BY J_ID, Aut_ID"),
                    {{":d", dishKey}});
}

Rows loadAllNotes(Db& db, qint64 groupKey)
{
    // Key 0 stands for no group filter and needs its own query, as the one below would look for
    // notes whose group key is 0.
    if (groupKey == 0)
        return db.query(QStringLiteral("SELECT Aut_ID, J_ID, JGWay, JPrice, B_JGAut_ID FROM B_JGWay ORDER BY J_ID, Aut_ID"));
    return db.query(QStringLiteral("SELECT Aut_ID, J_ID, JGWay, JPrice, B_JGAut_ID FROM B_JGWay "
                                   "WHERE B_JGAut_ID = :g ORDER BY J_ID, Aut_ID"),
                    {{":g", groupKey}});
}

Rows loadNoteGroups(Db& db)
{
    return db.query(QStringLiteral("SELECT Aut_ID, J_ID, JGTYPE FROM B_JG ORDER BY J_ID, Aut_ID"));
}

// Repeats are not merged: the same note added twice at 1.50 appears twice in the text and brings
// the surcharge to 3.00.
void NoteChoice::add(const QString& note, Money price)
{
    text = appendPhrase(text, note);
    surcharge += price;
}

// Text and surcharge are reset together because the amount must belong to the notes listed.
void NoteChoice::clear()
{
    text.clear();
    surcharge = Money();
}

// An unknown dish gives an empty list, a known one exactly three entries.
QList<DishUnit> loadDishUnits(Db& db, qint64 dishKey)
{
    QList<DishUnit> out;
    const auto dish = db.one(QStringLiteral("SELECT Unit1, Unit2, Unit3, UPrice1, UPrice2, UPrice3 FROM B_ChuPin "
                                            "WHERE Aut_ID = :d"),
                             {{":d", dishKey}});
    if (!dish)
        return out;
    // Units without a name are kept, so index 0 is always Unit1 with UPrice1 and index 2 is Unit3
    // with UPrice3; callers have to expect blank entries.
    for (int i = 1; i <= 3; ++i)
        out.append({dish->text(QStringLiteral("Unit%1").arg(i)), dish->money(QStringLiteral("UPrice%1").arg(i))});
    return out;
}

} // namespace tableservice
