/*
 * Changes the counter bill in progress from its line and header keys, and finds the customers its
 * member key works with. The line functions parse and check what was typed, then leave the change
 * to DishOrder; the header functions write straight into the CounterHeader. A lookup runs from
 * card text or typed number to exactly one B_Client row, which attachMember then copies onto the
 * bill. Refusals are thrown as UserError, while "nothing typed" and "not found" come back as plain
 * results.
 */
#include "counter/logic/CounterLines.h"

#include "core/logic/Errors.h"
#include "frontdesk/logic/LineKeys.h"
#include "tableservice/logic/Checkout.h"
#include "tableservice/logic/Settle.h"

namespace counter {

using core::Db;
using core::Money;
using core::Row;
using core::Rows;
using tableservice::DishOrder;
using tableservice::OrderLine;

std::array<UnitKey, 3> unitKeysOf(const Row& dish)
{
    std::array<UnitKey, 3> keys;
    for (int k = 1; k <= 3; ++k) {
        UnitKey& key = keys[k - 1];
        key.caption = dish.text(QStringLiteral("Unit%1").arg(k));
        // A unit without a name is skipped with its price and rate at their defaults, and the
        // array keeps its place, so key 3 stays at index 2 even when unit 2 is empty.
        if (key.caption.isEmpty())
            continue;
        key.price = dish.money(QStringLiteral("UPrice%1").arg(k));
        // The first unit is the base the others are measured by: its rate is 1 and no column is
        // read for it.
        key.rate = k == 1 ? Money::fromInt(1) : dish.money(QStringLiteral("Rate%1").arg(k));
    }
    return keys;
}

bool takesUnitKeys(const OrderLine& line)
{
    return !line.isTaoCan && !line.isMember();
}

void typeAmount(DishOrder& order, int row, const QString& typed)
{
    const std::optional<Money> amount = frontdesk::typedNumber(typed);
    if (!amount)
        return;
    // setAmount refuses a quantity that is no more than nothing, the line unchanged.
    order.setAmount(row, *amount);
}

void typePrice(DishOrder& order, int row, const QString& typed)
{
    const std::optional<Money> price = frontdesk::typedNumber(typed);
    if (!price)
        return;
    // Checked before the order is touched, so a refused price leaves the line as it was. A price
    // of 0 passes.
    if (price->isNegative())
        throw core::UserError(QStringLiteral("价格不可以小于 0。"));
    order.setPrice(row, *price, true);
}

bool giveCounterLine(DishOrder& order, int row, const QString& reason)
{
    // Blanks alone count as no reason, but a real reason is passed on untrimmed.
    if (reason.trimmed().isEmpty())
        return false;
    order.giveLine(row, reason);
    return true;
}

// A remark that already contains the word, with other notes around it, is kept. Otherwise the
// whole remark is replaced, so changing from "堂食" to "外卖" leaves only "外卖".
void setEatWay(CounterHeader& header, const QString& word)
{
    if (!header.Remark.contains(word))
        header.Remark = word;
}

void attachMember(Db& db, CounterHeader& header, const Row& client)
{
    header.CAut_ID = client.integer(QStringLiteral("Aut_ID"));
    header.C_Name = client.text(QStringLiteral("C_Name"));
    header.V_ID = client.text(QStringLiteral("C_ID"));
    header.disFAAut_ID = client.integer(QStringLiteral("disFAAut_ID"));
    // The checkout's loader works on a bill, so a temporary one carries the scheme key in and the
    // rate out; nothing else of it is used.
    tableservice::CheckoutBill scheme;
    scheme.header.disFAAut_ID = header.disFAAut_ID;
    tableservice::loadCheckoutScheme(db, scheme);
    if (scheme.schemeRate)
        header.disCount = *scheme.schemeRate;
}

Rows findClients(Db& db, const QString& number, const QString& phone)
{
    const QString n = number.trimmed(), p = phone.trimmed();
    // The telephone is the criterion when both hold text: the field clicked last empties
    // the other, so both only hold text when typed by keyboard.
    if (!p.isEmpty())
        return db.query(QStringLiteral("SELECT * FROM B_Client WHERE Tel = :p OR Mobile = :p ORDER BY Aut_ID"), {{":p", p}});
    if (!n.isEmpty())
        return db.query(QStringLiteral("SELECT * FROM B_Client WHERE C_ID = :n OR CarNo = :n ORDER BY Aut_ID"), {{":n", n}});
    return {};
}

// Two customers sharing one telephone give the same empty answer as none, so nobody is picked by
// row order.
std::optional<Row> lookupClient(Db& db, const QString& number, const QString& phone)
{
    const Rows rows = findClients(db, number, phone);
    if (rows.size() != 1)
        return std::nullopt;
    return rows.first();
}

std::optional<QString> clientNumberOfCard(Db& db, const QString& cardText)
{
    if (cardText.isEmpty())
        return std::nullopt;
    const std::optional<tableservice::MemberRow> m = tableservice::findMemberByCardText(db, cardText);
    if (!m)
        return std::nullopt;
    return m->C_ID;
}

std::optional<ClientDetails> loadClientDetails(Db& db, qint64 clientKey)
{
    const std::optional<Row> client = db.one(QStringLiteral("SELECT * FROM B_Client WHERE Aut_ID = :k"), {{":k", clientKey}});
    if (!client)
        return std::nullopt;
    ClientDetails d;
    d.client = *client;
    // With no matching scheme or type the scalar is null and its text is empty; the customer is
    // still returned.
    d.disName = db.scalar(QStringLiteral("SELECT disName FROM disFA WHERE Aut_ID = :k"),
                          {{":k", client->integer(QStringLiteral("disFAAut_ID"))}})
                    .toString();
    d.VTName = db.scalar(QStringLiteral("SELECT VTName FROM B_VType WHERE Aut_ID = :k"),
                         {{":k", client->integer(QStringLiteral("VAut_ID"))}})
                   .toString();
    return d;
}

} // namespace counter
