// Cash vouchers: whether one may be taken on a bill today and marking the taken ones used,
// and the back office's register of them (the list with its pending edits, single and batch
// creation, the issue register).
#pragma once
#include "core/logic/BillNo.h"
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tableservice {

// A voucher as it goes onto a bill (XFTicket).
struct BillVoucher
{
    QString T_ID;
    QString T_Name;
    core::Money Money;
};

// The one voucher with this number that is neither used nor over and whose dates hold
// `today`; nothing for an unknown, used, over, early or late voucher, or a number that
// more than one voucher carries.
std::optional<BillVoucher> findUsableVoucher(core::Db& db, const QString& TID, const QDate& today);

// Marks a voucher used, only while it is still unused and not over. False when another
// bill took it in the meantime (nothing is changed then).
bool markVoucherUsed(core::Db& db, const QString& TID, const QDateTime& when);

// Gives a used voucher back (a re-opened bill returns the vouchers its settle took), so it
// may be taken again. False when the voucher is not marked used.
bool releaseVoucher(core::Db& db, const QString& TID);

// ---------------------------------------------------------------- the register

// One B_Ticket row as the register lists and edits it. The validity dates count by day.
struct TicketRow
{
    qint64 Aut_ID = 0;      // 0 until the row is saved
    QString TID;
    QString TName;
    core::Money Money;
    QDate BeginDate;
    QDate EndDate;
    QString Remark;
    bool isUse = false;
    bool isOver = false;
    bool isFH = false;
    QDateTime FHDate;
    QDateTime UseDate;

    // The value of a column by its B_Ticket name (without case): what the grid shows,
    // prints and sorts.
    QVariant field(const QString& name) const;
};

// The columns of the register's list, in their order.
const QStringList& TicketFields();

enum class TicketScope { All, Issued, NotIssued };

// The vouchers of a scope ("全部", "发放", "未发放"), in the order they were made.
QList<TicketRow> readTickets(core::Db& db, TicketScope scope);
// The vouchers that may still be handed out: not issued and not void.
QList<TicketRow> readTicketsForIssue(core::Db& db);

// The search of the list page. A blank date or text and a zero value do not narrow; the
// two boxes always do: a void voucher shows only with 作废 ticked, a used one only with 使用.
struct TicketFilter
{
    QDate from;             // BeginDate on or before it
    QDate to;               // EndDate on or after it
    QString number;         // contained in TID
    QString title;          // contained in TName
    core::Money money;      // equal, unless zero
    bool isOver = false;
    bool isUse = false;
};
bool ticketMatches(const TicketRow& row, const TicketFilter& filter);

// Orders two vouchers by one column: numbers as numbers, dates as dates, texts as texts.
// Negative, zero or positive as a is before, with or after b.
int compareTickets(const TicketRow& a, const TicketRow& b, const QString& field);

// A new voucher of the single add: valid from today for 30 days, numbered by the rule
// "B_Ticket" (empty when that rule is switched off). Nothing is written.
TicketRow newTicket(core::Db& db, const QDate& today, const core::BillNoContext& ctx = {});

// The list page's rows with their pending changes, written together by save().
class TicketList
{
public:
    void load(QList<TicketRow> rows);
    int size() const { return int(m_entries.size()); }
    const TicketRow& at(int i) const { return m_entries.at(i).row; }
    bool isDeleted(int i) const { return m_entries.at(i).deleted; }
    bool hasChanges() const;

    int append(const TicketRow& row);
    void update(int i, const TicketRow& row);
    // Marks a saved voucher deleted (written by save()); a new one is simply dropped.
    void remove(int i);
    // Drops every pending change.
    void cancel();

    // Indexes of the rows to show: not deleted, passing the filter (when given), in the
    // order of `sortField` (none: the order of the list).
    QList<int> shown(const TicketFilter* filter, const QString& sortField = {}, bool ascending = true) const;

    // Writes every pending change in one transaction: deletes, then edits and new rows.
    // An edit writes only the columns it changed, and only while they still hold what was
    // read, so a voucher a checkout used meanwhile is not made unused again (ConflictError,
    // nothing written). A number that is empty or already carried by another voucher is
    // refused before the transaction commits. Afterwards the list holds the saved rows.
    void save(core::Db& db);

private:
    struct Entry
    {
        TicketRow row;
        TicketRow original;
        bool added = false;
        bool deleted = false;
    };
    QList<Entry> m_entries;
};

// The batch dialog's fields as typed.
struct TicketBatch
{
    QString prefix;
    QString from;           // 起始号
    QString to;             // 结束号: its length is the width of the numbers
    QString value;          // 金额
    QString title;
    QString remark;
    QDate begin;
    QDate end;
};

// Whether a field of the batch dialog holds a number (from and to: digits only; the value:
// an amount). Empty text counts as a number here; the create step asks for what it needs.
bool isBatchNumber(const QString& text, bool amount);

// The numbers a batch makes: the prefix and n zero-padded to the length of the typed `to`,
// for n from `from` to `to` (none when from > to). Refuses a field that is not a number
// (1091) and a batch above the largest one a station may make at once.
QStringList ticketBatchNumbers(const QString& prefix, const QString& from, const QString& to);

// The most vouchers one batch makes.
constexpr int kMaxTicketBatch = 100000;

// Makes the batch's vouchers in one transaction and answers how many. An empty value is
// refused (1092), so are a value that is not a number (1091) or not above zero (1092).
// A batch that would repeat a number already in B_Ticket is refused whole, naming the
// numbers, before anything is written. `progress` hears (written, total) per row.
int createTicketBatch(core::Db& db, const TicketBatch& batch,
                      const std::function<void(int done, int total)>& progress = {});

// Hands out the vouchers of the issue list: each gets isFH and FHDate := `when`, all in one
// transaction. One another station issued or voided meanwhile refuses the whole issue
// (ConflictError naming it), so nothing is half handed out.
void issueTickets(core::Db& db, const QList<qint64>& ids, const QDateTime& when);

} // namespace tableservice
