// Bills, lines, dishes, dish types and departments for the report tests, written straight into a test catalog.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"

#include <QDateTime>
#include <QString>

namespace reports_test {

// The amount goes in as decimal text and not as a double, so a seed like "10.005" meets no binary
// rounding before parse reads it. Latin-1 decoding is enough for digits, sign and point.
inline core::Money m(const char* s) { return core::Money::parse(QString::fromLatin1(s)); }
inline QVariant mv(const char* s) { return QVariant::fromValue(m(s)); }

// The tests fill this by position, as in {bno, opened, paid, 4, "120", "0", "130", "130"}, which
// sets guests, xfTotal, pay, total and gathTotal. Most fields share the type const char*, so a
// field moved or inserted in the middle would shift the values without a compile error. The
// pointers aren't copied; string literals outlive them.
struct BillSeed
{
    QString bno;
    QDateTime opened;
    QDateTime paid;          // invalid: still open
    int guests = 2;
    const char* xfTotal = "100";
    const char* pay = "0";
    const char* total = "100";
    const char* gathTotal = "100";
    const char* change = "0";
    // The report tests expect a bill with 1 to be left out and one with 2 to be counted.
    int kType = 0;
    // A factor, not a percentage off: "0.9" leaves nine tenths.
    const char* discount = "1";
    const char* noGath = "0";
    const char* service = "0";
};

// Returns the new bill's key, which addLine needs, so a bill goes in before its lines. An invalid
// paid time gives a null GathDate together with isFinish 0, so the two columns can't disagree.
inline qint64 addBill(core::Db& db, const BillSeed& b)
{
    return db.insertRow(QStringLiteral("XFMaster"),
                        {{QStringLiteral("BNo"), b.bno},
                         {QStringLiteral("R_ID"), QStringLiteral("T") + b.bno},
                         {QStringLiteral("X_Date"), b.opened},
                         {QStringLiteral("GathDate"), b.paid.isValid() ? QVariant(b.paid) : QVariant()},
                         {QStringLiteral("MNum"), b.guests},
                         {QStringLiteral("XFTotal"), mv(b.xfTotal)},
                         {QStringLiteral("Pay"), mv(b.pay)},
                         {QStringLiteral("Total"), mv(b.total)},
                         {QStringLiteral("GathTotal"), mv(b.gathTotal)},
                         {QStringLiteral("Return"), mv(b.change)},
                         {QStringLiteral("KType"), b.kType},
                         {QStringLiteral("disCount"), mv(b.discount)},
                         {QStringLiteral("NoGath"), mv(b.noGath)},
                         {QStringLiteral("ServerMoney"), mv(b.service)},
                         {QStringLiteral("isFinish"), b.paid.isValid() ? 1 : 0}},
                        QStringLiteral("Aut_ID"));
}

// A dish with its type and department (made on first use) and its cost price.
inline qint64 addDish(core::Db& db, const QString& code, const QString& name, const QString& type,
                      const QString& department, const char* cost)
{
    // Finds a row by its name or inserts it, so two dishes of one type share a key. Table and
    // column are spliced into the SQL and must be names written in code; only the value is bound.
    // The extra columns are used on insert alone and leave a row already there unchanged.
    const auto keyOf = [&](const QString& table, const QString& column, const QString& value, const core::Params& more) {
        const QVariant k = db.scalar(QStringLiteral("SELECT Aut_ID FROM %1 WHERE %2 = :v").arg(table, column), {{":v", value}});
        if (k.isValid() && !k.isNull())
            return k.toLongLong();
        core::Params p{{column, value}};
        p += more;
        return db.insertRow(table, p, QStringLiteral("Aut_ID"));
    };
    // The type's ID is the first two characters of its name: "01热菜" gives "01".
    const qint64 t = keyOf(QStringLiteral("B_ChuPinType"), QStringLiteral("TName"), type, {{QStringLiteral("ID"), type.left(2)}});
    const qint64 d = keyOf(QStringLiteral("B_DepartMentChuPin"), QStringLiteral("DepCName"), department, {});
    return db.insertRow(QStringLiteral("B_ChuPin"),
                        {{QStringLiteral("C_ID"), code},
                         {QStringLiteral("C_Name"), name},
                         {QStringLiteral("Price"), mv(cost)},
                         {QStringLiteral("B_ChuPinTypeAut_ID"), t},
                         {QStringLiteral("B_DepartMentChuPinAut_ID"), d}},
                        QStringLiteral("Aut_ID"));
}

// Also filled by position, from amount through cooking. The line carries its own code and name, so
// it can stand without a dish row.
struct LineSeed
{
    // Has no default, so it must be given; the key addDish returns, or one that matches no dish.
    qint64 dish;
    QString code, name;
    const char* amount = "1";
    const char* total = "10";
    const char* yTotal = "10";
    const char* rate = "1";      // the line's own rate (disCount)
    const char* returned = "0";
    const char* given = "0";
    const char* voided = "0";
    const char* cooking = "0";   // JPrice
};

inline void addLine(core::Db& db, qint64 bill, const LineSeed& l)
{
    db.insertRow(QStringLiteral("XFDetail"),
                 {{QStringLiteral("XFMasterAut_ID"), bill},
                  {QStringLiteral("B_ChuPinAut_ID"), l.dish},
                  {QStringLiteral("C_ID"), l.code},
                  {QStringLiteral("C_Name"), l.name},
                  {QStringLiteral("Amount"), mv(l.amount)},
                  {QStringLiteral("Total"), mv(l.total)},
                  {QStringLiteral("YTotal"), mv(l.yTotal)},
                  {QStringLiteral("disCount"), mv(l.rate)},
                  {QStringLiteral("TuiAmount"), mv(l.returned)},
                  {QStringLiteral("SongAmount"), mv(l.given)},
                  {QStringLiteral("FeiAmount"), mv(l.voided)},
                  {QStringLiteral("JPrice"), mv(l.cooking)}});
}

} // namespace reports_test
