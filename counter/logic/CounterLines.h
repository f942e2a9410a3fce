// What the counter bill's line keys and header keys change on the bill in progress, and the customer lookup and details the counter's member key opens.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include "counter/logic/CounterBill.h"
#include "tableservice/logic/Ordering.h"

#include <QString>
#include <array>
#include <optional>

namespace counter {

// A unit key of the current dish line: the unit's name, its list price and its rate.
struct UnitKey
{
    QString caption;
    core::Money price;
    core::Money rate;
};
// The three unit keys of a dish row (B_ChuPin); a unit without a name leaves its key empty.
std::array<UnitKey, 3> unitKeysOf(const core::Row& dish);
// Whether the line keys for units and prices act on a line: a dish, not a set meal or one
// of its dishes.
bool takesUnitKeys(const tableservice::OrderLine& line);

// "数量": the quantity typed on the keypad. Nothing typed keeps the line; 0, below 0 or
// anything that is no number is refused (UserError) and the line keeps its quantity: a
// portion leaves only by the line's delete, before the sale.
void typeAmount(tableservice::DishOrder& order, int row, const QString& typed);
// "价格": the price typed; nothing typed keeps it, no number or below 0 is refused. The
// line then counts as priced apart from its list price.
void typePrice(tableservice::DishOrder& order, int row, const QString& typed);
// "赠送" with the approval's reason: an empty reason changes nothing (false).
bool giveCounterLine(tableservice::DishOrder& order, int row, const QString& reason);

// "堂食" and "外卖": the header's remark becomes the word, unless it holds it already.
inline const QString kEatIn = QStringLiteral("堂食");
inline const QString kTakeAway = QStringLiteral("外卖");
void setEatWay(CounterHeader& header, const QString& word);

// The customer chosen by the member key becomes the bill's: key, name, card number and
// discount scheme, and the scheme's own rate when the scheme has a row (else the rate
// stays).
void attachMember(core::Db& db, CounterHeader& header, const core::Row& client);

// The lookup's refusal when no customer or several match.
inline const QString kWrongNumber = QStringLiteral("号码有误，请检查！");
// The customers (B_Client) a lookup finds: by telephone (Tel or Mobile) when one is typed,
// else by number (C_ID or the identity number CarNo); both empty: none.
core::Rows findClients(core::Db& db, const QString& number, const QString& phone);
// The one customer the lookup takes; nullopt when none or several match.
std::optional<core::Row> lookupClient(core::Db& db, const QString& number, const QString& phone);
// The number a swiped card text puts into the number field: the C_ID of the one customer
// with that card text, else nullopt.
std::optional<QString> clientNumberOfCard(core::Db& db, const QString& cardText);

// A customer's details as the information screen shows them: the B_Client row and the
// names of its discount scheme and type (empty without one).
struct ClientDetails
{
    core::Row client;
    QString disName, VTName;
};
std::optional<ClientDetails> loadClientDetails(core::Db& db, qint64 clientKey);

} // namespace counter
