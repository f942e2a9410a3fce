#include "stock/logic/StaffRegistration.h"

#include "core/logic/Errors.h"
#include "core/logic/ManagerApproval.h"   // cardCheckOperators, cardCheckEmployees, fingerOwner

namespace stock {

using core::Db;
using core::UserError;

namespace {

QString table(const StaffPerson& p)
{
    return p.employee ? QStringLiteral("B_Employee") : QStringLiteral("B_User");
}

QString keyColumn(const StaffPerson& p)
{
    return p.employee ? QStringLiteral("Aut_ID") : QStringLiteral("U_ID");
}

// Registrations of every station wait for each other here, so two stations cannot give
// one card or finger to two people between their checks and their writes (a check alone
// does not see the other's uncommitted row on PostgreSQL). The options row is the staff
// card key's own row and always there.
void lockRegistrations(Db& db)
{
    db.exec(QStringLiteral("UPDATE S_Option SET empCardPWD = empCardPWD"));
}

// Writes the person's row by its key; a row deleted meanwhile is refused.
void writePerson(Db& db, const StaffPerson& p, const core::Params& values)
{
    if (db.updateRow(table(p), values, {{keyColumn(p), p.key}}) == 0)
        throw UserError(staffNotFoundText(p.employee));
}

} // namespace

QString staffNotFoundText(bool employee)
{
    return employee ? QStringLiteral("员工没找到，请重新操作") : QStringLiteral("操作员没找到，请重新操作");
}

std::optional<StaffPerson> loadStaffPerson(Db& db, bool employee, const QString& keyText)
{
    std::optional<core::Row> row;
    if (employee) {
        if (keyText.isEmpty())
            return std::nullopt;
        // E_ID is the employee's code; should two rows share it, the first is the one the
        // approvals' code lookups refuse as well, so the registration goes to that row.
        row = db.one(QStringLiteral("SELECT Aut_ID, E_ID, E_Name, isCard, isHand1, isHand2, isHand3 "
                                    "FROM B_Employee WHERE E_ID = :k ORDER BY Aut_ID"),
                     {{QStringLiteral(":k"), keyText}});
    } else {
        bool ok = false;
        const qint64 key = keyText.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        row = db.one(QStringLiteral("SELECT U_ID, UserID, UName, isCard, isHand1, isHand2, isHand3 "
                                    "FROM B_User WHERE U_ID = :k"),
                     {{QStringLiteral(":k"), key}});
    }
    if (!row)
        return std::nullopt;
    StaffPerson p;
    p.employee = employee;
    p.key = row->integer(employee ? QStringLiteral("Aut_ID") : QStringLiteral("U_ID"));
    p.code = row->text(employee ? QStringLiteral("E_ID") : QStringLiteral("UserID"));
    p.name = row->text(employee ? QStringLiteral("E_Name") : QStringLiteral("UName"));
    p.isCard = row->integer(QStringLiteral("isCard")) != 0;
    for (int i = 0; i < 3; ++i)
        p.isHand[i] = row->integer(QStringLiteral("isHand%1").arg(i + 1)) != 0;
    return p;
}

void markCardWritten(Db& db, const StaffPerson& person)
{
    core::Transaction tx(db);
    writePerson(db, person, {{QStringLiteral("isCard"), 1}});
    tx.commit();
}

void storeReadCard(Db& db, const StaffPerson& person, const QString& cardText, bool staffCard)
{
    if (cardText.isEmpty())
        throw UserError(QStringLiteral("没有读到卡号，请重新刷卡"));
    core::Transaction tx(db);
    lockRegistrations(db);
    const core::Rows holders = person.employee
        ? core::cardCheckEmployees(db, core::CardOwnerFilter::ByReadCard, cardText)
        : core::cardCheckOperators(db, core::CardOwnerFilter::ByReadCard, cardText);
    for (const core::Row& h : holders)
        if (h.integer(keyColumn(person)) != person.key)
            throw UserError(QStringLiteral("此卡已登记给%1“%2”，请换一张卡")
                                .arg(person.employee ? QStringLiteral("员工") : QStringLiteral("操作员"),
                                     h.text(person.employee ? QStringLiteral("E_Name") : QStringLiteral("UName"))));
    core::Params values{{QStringLiteral("ReadCard"), cardText}};
    if (staffCard)
        values.append({QStringLiteral("isCard"), 1});
    writePerson(db, person, values);
    tx.commit();
}

void storeFinger(Db& db, platform::FingerprintReader& reader, const StaffPerson& person, int finger,
                 const QString& enrolledTemplate)
{
    if (finger < 1 || finger > 3)
        throw UserError(QStringLiteral("请选择手指一、手指二或手指三"));
    if (enrolledTemplate.isEmpty())
        throw UserError(QStringLiteral("登记失败"));
    core::Transaction tx(db);
    lockRegistrations(db);
    const QString owner = core::fingerOwner(db, reader, person.employee, enrolledTemplate);
    if (!owner.isEmpty() && owner != person.code) {
        const QString name = person.employee
            ? db.scalar(QStringLiteral("SELECT E_Name FROM B_Employee WHERE E_ID = :c ORDER BY Aut_ID"), {{QStringLiteral(":c"), owner}}).toString()
            : db.scalar(QStringLiteral("SELECT UName FROM B_User WHERE UserID = :c"), {{QStringLiteral(":c"), owner}}).toString();
        throw UserError(QStringLiteral("此手指已登记给%1“%2”，请换一个手指")
                            .arg(person.employee ? QStringLiteral("员工") : QStringLiteral("操作员"), name.isEmpty() ? owner : name));
    }
    const QString n = QString::number(finger);
    writePerson(db, person,
                {{QStringLiteral("isHand") + n, 1}, {QStringLiteral("FID") + n, finger},
                 {QStringLiteral("Hand") + n, enrolledTemplate}});
    tx.commit();
}

} // namespace stock
