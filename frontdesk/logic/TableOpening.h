// The touch front desk's road of opening a table: its options of the opening save, the number drawn when the form shows, the quick opening, the banquet picker's free tables and the takeout history.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Operator.h"
#include "core/logic/Options.h"
#include "tableservice/logic/OpenBill.h"
#include "tableservice/logic/Ordering.h"
#include "tableservice/logic/TableBoard.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace frontdesk {

// What the opening form shows when a quick opening fails.
inline const QString kQuickOpenFailed = QStringLiteral("开台出错，请检查操作是否正确！");
using tableservice::kTakeoutNewBill;
using tableservice::kTakeoutTable;

// The front desk's values for the opening save: no table-card check, its table states
// (the touch board redraws itself), its numbering and recalculation, Mesaro's texts, and a
// card left empty stays empty.
tableservice::OpenBillOptions posOpenBillOptions(const core::SysOption& option, const core::Operator& op);

// The number of a new bill, drawn when the form shows: an opening left with "退出" has
// used its number up, and the next opening gets the following one.
QString drawOpeningNumber(core::Db& db, const tableservice::OpenBillOptions& opts);

// The quick opening of a free table (the board's double click with "双击自动开台"): the
// opening save with no guests and the number as the card, drawn inside its transaction.
// The table is taken only while it is still free as the board showed it (`seen`); otherwise,
// or on any other failure, nothing is written and the error is thrown. Answers the new bill's
// number.
QString QuickOpenTable(core::Db& db, const QString& R_ID, const core::SeenTable& seen,
                       const tableservice::OpenBillOptions& opts);

// A free table the banquet picker offers.
struct BanquetCandidate
{
    QString R_ID;
    QString TName;
    QString TZContent;
    // The tile's text: type, code and name on three lines.
    QString caption() const;
};
// The free tables of the type (`typeKey` 0: every type) in code order, leaving out the main
// table and those already chosen.
QList<BanquetCandidate> loadBanquetCandidates(core::Db& db, qint64 typeKey, const QString& mainCode,
                                              const QStringList& chosen);

// The operator's last five takeout bills, the newest first (R_ID, BNo, X_Date, OpenUser),
// paid ones included.
core::Rows loadTakeoutHistory(core::Db& db, const QString& operatorName);

} // namespace frontdesk
