// The table bill and the kitchen notice: loading a table's bill, its interim totals, the header save, clearing a paid table, the line editors' saves and the one-transaction notice send.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/KitchenNotice.h"
#include "core/logic/Money.h"
#include "core/logic/Options.h"
#include "core/logic/RoomStatus.h"
#include "tableservice/logic/LineChanges.h"
#include "tableservice/logic/OpenBill.h"

#include <QList>
#include <QString>
#include <optional>

namespace tableservice {

// One table's bill as the table bill form shows it. A closed bill (paid or put on account)
// is shown but not changed: every write below refuses it.
struct TableBill
{
    QString R_ID;
    QString BNo;
    core::SeenTable table = core::SeenTable::nothing();   // the table as it stood at loading
    std::optional<core::Row> master;                      // XFMaster
    core::Rows lines;                                     // XFDetail by Aut_ID
    core::Rows rooms;                                     // XFRoom

    bool hasBill() const { return master.has_value(); }
    bool closed() const { return master && master->flag(QStringLiteral("isFinish")); }
    qint64 billKey() const { return master ? master->integer(QStringLiteral("Aut_ID")) : 0; }
};

// Reads the bill for a visit: without a bill number the table's current bill (none for a
// free or reserved table), else that bill even when its table now holds another one; the
// table code then comes from the bill when the caller gave none.
TableBill loadTableBill(core::Db& db, const QString& R_ID, const QString& BNo);

// The totals panel: an interim figure over the lines as they stand (the checkout
// recalculates). J is the sum of the lines' JPrice, T of their Total.
struct TableBillTotals
{
    core::Money JGMoney;
    core::Money ServerMoney;
    core::Money TeaMoney;
    core::Money Total;
};
TableBillTotals calcTableBillTotals(const core::Row& master, int MNum, const core::Rows& lines);

// "保存(F4)": the header fields the operator changed from `shown` (the header as the form
// loaded it) with the totals taken again over the lines stored now, in one transaction
// under the bill's lock. Refused (ConflictError) when the bill was closed or removed
// meanwhile, or when a changed field no longer holds the shown value (kChangedMeanwhile);
// a field left as shown is not written, so a follow-up's change of it stands.
void saveTableBillHeader(core::Db& db, const BillHeader& shown, const BillHeader& header);

// "清台(&F7)": frees the table of a paid (or on-account) bill through the table-state
// machine, with the table as the form read it. No bill: 1087; an open bill: 1088.
void clearPaidTable(core::Db& db, const TableBill& bill);

// One line of a bill as its editors load it; nullopt when it is gone.
std::optional<core::Row> loadBillLine(core::Db& db, qint64 lineId);

// "厨房打印" (and the follow-up's "安排厨打") of a line of an open bill, under the bill's
// lock: a bill closed meanwhile refuses it. False when it was released already.
bool releaseBillLine(core::Db& db, qint64 lineId);


// What "取消删除" did to a line.
enum class LineRemoval { Deleted, Voided, NothingLeft };
// Whether "取消删除" of this line needs a manager's approval: a line the kitchen was sent
// is voided, not deleted, and a void is a privileged change.
bool removalIsVoid(const ChangedLine& line);
// "取消删除": a line not yet sent to the kitchen is deleted (a set meal's header with its
// members; a member alone is refused with 1143). A line already sent is voided for what is
// left of it, with the approval text, the bill log and the kitchen notices of a void; without
// an approval text (the screen saw the line unsent) it is refused with kChangedMeanwhile.
// `grant` hears how the void's kitchen slips went.
LineRemoval removeBillLine(core::Db& db, const core::KitchenOptions& options, const QString& operatorName,
                           qint64 lineId, const QString& approvalText = {}, GrantResult* grant = nullptr);

// The line types of the line editor's list.
inline const QString kLineOrdered = QStringLiteral("点单");
inline const QString kLineGiven = QStringLiteral("赠单");
inline const QString kLineReturned = QStringLiteral("退单");

// A line's amount: the charged quantity (ordered less given, returned and voided) at its
// price and rate, plus its surcharge, as the bill's recalculation prices it.
core::Money lineAmount(core::Money SPrice, core::Money disCount, core::Money charged, core::Money AddPrice);

// The line editor "已点出品": the fields it edits, as shown or as typed or chosen.
struct LineEdit
{
    QString Unit;
    QString Amount;
    QString SPrice;
    QString JGWay;
    core::Money JPrice;     // the line's cooking extra (fee per portion × quantity)
    core::Money wayFee;     // the fee per portion of the cooking way
    qint64 tcEAut_ID = 0;
    QString TCEName;
    QString Remark;
};

// The editor's fields as the stored line holds them (what it shows when it opens).
LineEdit lineEditOf(const core::Row& line);

// A gift or a return chosen in the editor's type list, approved and with its quantity
// (the new total of that kind), applied when the editor saves.
struct PendingGrant
{
    LineGrant kind = LineGrant::Gift;
    QString typed;
    QString approvalText;
    core::Money seen;       // the total of that kind the input box started with
};

// The editor's save in one transaction under the bill's lock: the fields that differ from
// `shown` (each refused with kChangedMeanwhile when the stored value is no longer the shown
// one), then the gift or return through the bill line changes (approval text, bill log,
// kitchen notices, the total it replaces checked the same way), then the line's amount. A
// new cooking way or quantity sets the cooking extra to the way's fee per portion times the
// quantity. The ordered quantity must be above 0 and never below what is given, returned and
// voided of the line, so the charged quantity never turns negative. The stored type is
// "赠单" when the whole line is given free, else "点单". Nothing changed writes nothing.
GrantResult saveBillLine(core::Db& db, const core::KitchenOptions& options, const QString& operatorName,
                         qint64 lineId, const LineEdit& shown, const LineEdit& edit,
                         const std::optional<PendingGrant>& grant);

// "指定折扣": the rate (empty 1, above 1 taken as 1, zero, negative or no number refused) with
// its note (none: 1066), and the line's amount at the new rate.
void saveLineDiscount(core::Db& db, qint64 lineId, const QString& rate, const QString& disMemo);

// One line of the kitchen notice list with its item note.
struct NoticeLine
{
    qint64 Aut_ID = 0;
    QString TypeName;
    QString Remark;
    QString shownRemark;    // the line's note when it was put on the list
};

// The open bill of a kitchen notice and its lines; nullopt for an unknown number.
struct NoticeBill
{
    core::Row master;
    core::Rows lines;
    qint64 billKey() const { return master.integer(QStringLiteral("Aut_ID")); }
};
std::optional<NoticeBill> LoadNoticeBill(core::Db& db, const QString& BNo);

// "新品注" on a listed line: the type stays the line's own, since making a line given free
// (or charged again) is a change that needs the manager's approval of the follow-up. A
// different type is refused.
void checkNoticeLineType(const QString& lineType, const QString& chosenType);

// Whose form the queue row of a bill note sent alone takes: the back office's, or the front
// desk's (its own printer name, no operator, order or type).
enum class NoticeDesk { BackOffice, FrontDesk };

// "发出知会" in one transaction under the bill's lock: a bill note sent without lines goes
// as a queue row first, then the header takes the note and every listed line PrintType 1 and
// its note when the operator changed it (over the shown one: a note changed meanwhile refuses
// with kChangedMeanwhile); a line's type stays its own. A closed or removed bill, or a listed
// line no longer on it, refuses the send and nothing is written.
void sendKitchenNotice(core::Db& db, qint64 billKey, const QString& billNote, const QList<NoticeLine>& lines,
                       const QString& operatorName, NoticeDesk desk = NoticeDesk::BackOffice);

} // namespace tableservice
