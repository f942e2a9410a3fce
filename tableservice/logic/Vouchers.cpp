/*
 * Looks up, marks and releases cash vouchers for a bill, and keeps the voucher register in which
 * they are made, edited, issued and deleted. The checkout functions work straight on B_Ticket by
 * number, with conditions in the UPDATE that decide whether the change took place. The register
 * reads rows into a TicketList, which holds edits in memory beside the values first read until
 * save writes them in one transaction. Batches and issuing bypass that list and also run all or
 * nothing. Changes made by other stations are noticed by comparing old values or counting the rows
 * a statement touched.
 */
#include "tableservice/logic/Vouchers.h"

#include "core/logic/QueryPanel.h"

#include <QSet>
#include <algorithm>

namespace tableservice {

// Two rows with the same number are refused just like none. A voucher with a missing begin or end
// date is not usable either; both days themselves are included. Nothing is reserved here, so
// markVoucherUsed checks the flags again.
std::optional<BillVoucher> findUsableVoucher(core::Db& db, const QString& TID, const QDate& today)
{
    if (TID.trimmed().isEmpty())
        return std::nullopt;
    // The dates count by day only, so the last day of a voucher is valid all day.
    const core::Rows rows = db.query(
        QStringLiteral("SELECT TID, TName, Money, BeginDate, EndDate FROM B_Ticket WHERE TID = :t "
                       "AND COALESCE(isUse, 0) = 0 AND COALESCE(isOver, 0) = 0"),
        {{":t", TID}});
    if (rows.size() != 1)
        return std::nullopt;
    const core::Row& r = rows.first();
    const QDate begin = r.dateTime(QStringLiteral("BeginDate")).date();
    const QDate end = r.dateTime(QStringLiteral("EndDate")).date();
    if (!begin.isValid() || !end.isValid() || begin > today || end < today)
        return std::nullopt;
    return BillVoucher{r.text(QStringLiteral("TID")), r.text(QStringLiteral("TName")), r.money(QStringLiteral("Money"))};
}

// The test and the change are one statement, so when two stations take the same voucher only one
// gets true. The other touches no row and gets false, which the caller has to treat as not taken.
bool markVoucherUsed(core::Db& db, const QString& TID, const QDateTime& when)
{
    return db.exec(QStringLiteral("UPDATE B_Ticket SET isUse = 1, UseDate = :when WHERE TID = :t "
                                  "AND COALESCE(isUse, 0) = 0 AND COALESCE(isOver, 0) = 0"),
                   {{":t", TID}, {":when", when}})
        == 1;
}

// False means that no voucher with this number was marked as used. The isOver mark is left as it
// is.
bool releaseVoucher(core::Db& db, const QString& TID)
{
    return db.exec(QStringLiteral("UPDATE B_Ticket SET isUse = 0, UseDate = NULL WHERE TID = :t AND isUse = 1"),
                   {{":t", TID}})
        > 0;
}

// ---------------------------------------------------------------- the register

namespace {

// The column names must match those fromRow reads.
const QString kSelect = QStringLiteral(
    "SELECT Aut_ID, TID, TName, Money, BeginDate, EndDate, Remark, isUse, isOver, isFH, FHDate, UseDate "
    "FROM B_Ticket");

TicketRow fromRow(const core::Row& r)
{
    TicketRow t;
    t.Aut_ID = r.integer(QStringLiteral("Aut_ID"));
    t.TID = r.text(QStringLiteral("TID"));
    t.TName = r.text(QStringLiteral("TName"));
    t.Money = r.money(QStringLiteral("Money"));
    t.BeginDate = r.dateTime(QStringLiteral("BeginDate")).date();
    t.EndDate = r.dateTime(QStringLiteral("EndDate")).date();
    t.Remark = r.text(QStringLiteral("Remark"));
    t.isUse = r.flag(QStringLiteral("isUse"));
    t.isOver = r.flag(QStringLiteral("isOver"));
    t.isFH = r.flag(QStringLiteral("isFH"));
    t.FHDate = r.dateTime(QStringLiteral("FHDate"));
    t.UseDate = r.dateTime(QStringLiteral("UseDate"));
    return t;
}

// The condition is joined to the SQL as it stands, so it has to begin with a space and be fixed
// text, never typed input. Sorting by key keeps the order the same on each read.
QList<TicketRow> readRows(core::Db& db, const QString& where)
{
    QList<TicketRow> out;
    for (const core::Row& r : db.query(kSelect + where + QStringLiteral(" ORDER BY Aut_ID")))
        out.append(fromRow(r));
    return out;
}

// An invalid day becomes a null of type QDateTime, stored as NULL; a valid one is stored as its
// first moment.
QVariant dayValue(const QDate& d)
{
    return d.isValid() ? QVariant(d.startOfDay()) : QVariant(QMetaType(QMetaType::QDateTime));
}

// An empty text compared in SQL: a null one would be bound as NULL, which equals nothing.
QString textValue(const QVariant& v)
{
    const QString s = v.toString();
    return s.isNull() ? QString(QLatin1String("")) : s;
}

// A row being edited passes its own key as self, so it does not clash with itself; a row not
// stored yet passes 0.
void requireFreeNumber(core::Db& db, const QString& TID, qint64 self)
{
    if (TID.trimmed().isEmpty())
        throw core::UserError(QStringLiteral("现金券号码不能为空！"));
    // Two vouchers with one number could never be told apart at the checkout.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_Ticket WHERE TID = :t AND Aut_ID <> :id"),
                  {{":t", TID}, {":id", self}})
            .toInt()
        > 0)
        throw core::UserError(QStringLiteral("现金券号码“%1”已经存在，请换一个号码！").arg(TID));
}

// The columns the list page edits, each with how its value is bound and how the value that
// was read is compared in the statement's condition.
enum class Kind { Text, Amount, Day, Flag };
// One table drives both hasChanges and updateChanged, so an edit is noticed exactly when it would
// be written. Changes to isFH, FHDate and UseDate in a row are neither noticed nor saved, as these
// columns are not in it.
struct EditColumn
{
    const char* name;
    Kind kind;
};
const EditColumn kEditColumns[] = {{"TID", Kind::Text},      {"TName", Kind::Text},    {"Money", Kind::Amount},
                                   {"BeginDate", Kind::Day}, {"EndDate", Kind::Day},   {"Remark", Kind::Text},
                                   {"isUse", Kind::Flag},    {"isOver", Kind::Flag}};

// Writes only the columns that differ and compares only those with what was read. Two stations
// editing different columns of one voucher therefore both succeed, while a second edit of the same
// column finds no row and raises ConflictError. The exception leaves the transaction of save
// uncommitted.
void updateChanged(core::Db& db, const TicketRow& row, const TicketRow& original)
{
    core::Params values;
    QStringList seen;
    core::Params seenParams;
    for (const EditColumn& c : kEditColumns) {
        const QString col = QString::fromLatin1(c.name);
        const QVariant now = row.field(col);
        const QVariant was = original.field(col);
        if (now == was)
            continue;
        // The old value has a placeholder name of its own, since the same column is both set and
        // compared in one statement.
        const QString old = QStringLiteral(":o_") + col;
        switch (c.kind) {
        case Kind::Text:
            values.append({col, now.toString()});
            // Reading does not keep NULL and empty text apart, so COALESCE lets an old empty value
            // match either of them.
            seen << QStringLiteral("COALESCE(%1, '') = %2").arg(col, old);
            seenParams.append({old, textValue(was)});
            break;
        case Kind::Amount:
            values.append({col, now});
            seen << QStringLiteral("COALESCE(%1, 0) = %2").arg(col, old);
            seenParams.append({old, was});
            break;
        case Kind::Flag:
            values.append({col, now.toBool() ? 1 : 0});
            seen << QStringLiteral("COALESCE(%1, 0) = %2").arg(col, old);
            seenParams.append({old, was.toBool() ? 1 : 0});
            break;
        // Only the day was kept when the row was read, so the stored value is compared with a
        // whole day: for the 5th, from the 5th at 0:00 up to but not including the 6th at 0:00. An
        // old value without a day has to be NULL still.
        case Kind::Day: {
            values.append({col, dayValue(now.toDate())});
            const QDate d = was.toDate();
            if (!d.isValid()) {
                seen << col + QStringLiteral(" IS NULL");
            } else {
                const QString next = QStringLiteral(":n_") + col;
                seen << QStringLiteral("%1 >= %2 AND %1 < %3").arg(col, old, next);
                seenParams.append({old, d.startOfDay()});
                seenParams.append({next, d.addDays(1).startOfDay()});
            }
            break;
        }
        }
    }
    // An untouched row sends no statement, so changes made elsewhere to that row cause no
    // conflict.
    if (values.isEmpty())
        return;
    // Only over the values the list was read with: a voucher another station changed since
    // is not overwritten.
    if (db.updateRow(QStringLiteral("B_Ticket"), values, {{QStringLiteral("Aut_ID"), row.Aut_ID}},
                     seen.join(QStringLiteral(" AND ")), seenParams)
        != 1)
        throw core::ConflictError(
            QStringLiteral("现金券“%1”已被其他站点修改或删除，本次保存没有写入任何数据，请重新读取后再改。")
                .arg(original.TID));
}

// A new voucher is stored as not issued whatever isFH the row holds; issueTickets sets that later.
// Returns the key the database gave.
qint64 insertTicket(core::Db& db, const TicketRow& t)
{
    return db.insert(QStringLiteral("INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate, Remark, "
                                    "isUse, isOver, isFH) VALUES (:tid, :name, :money, :begin, :end, :remark, "
                                    ":use, :over, 0) RETURNING Aut_ID"),
                     {{":tid", t.TID},
                      {":name", t.TName},
                      {":money", QVariant::fromValue(t.Money)},
                      {":begin", dayValue(t.BeginDate)},
                      {":end", dayValue(t.EndDate)},
                      {":remark", t.Remark},
                      {":use", t.isUse ? 1 : 0},
                      {":over", t.isOver ? 1 : 0}});
}

// Accepts only 0 to 9, not the digits of other scripts that QChar::isDigit would let through.
// Empty text is not a number.
bool allDigits(const QString& s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The numbers of a batch that vouchers already carry. Every number the batch makes has the
// prefix and the width of the to field, so only numbers with that prefix can repeat one.
QStringList batchClashes(core::Db& db, const QString& prefix, const QStringList& numbers)
{
    // Needs at least one number. One length stands for all, since the batch pads its numbers to
    // the same width.
    const int length = int(numbers.first().size());
    const QSet<QString> wanted(numbers.begin(), numbers.end());
    QStringList clashes;
    // The prefix is escaped, so a "%" or "_" in it matches only itself. The pattern still finds
    // numbers of other lengths, which the size and the set then sort out.
    for (const core::Row& r : db.query(QStringLiteral("SELECT TID FROM B_Ticket WHERE TID LIKE :p ESCAPE '!'"),
                                       {{":p", core::escapeLike(prefix) + QLatin1Char('%')}})) {
        const QString tid = r.text(QStringLiteral("TID"));
        if (tid.size() == length && wanted.contains(tid))
            clashes.append(tid);
    }
    std::sort(clashes.begin(), clashes.end());
    return clashes;
}

// Names at most five numbers but gives the full count: with 7 clashes, five are listed, followed
// by "等" and the total 7.
void refuseClashes(const QStringList& clashes)
{
    if (clashes.isEmpty())
        return;
    const int shownCount = std::min<int>(int(clashes.size()), 5);
    QString list = clashes.mid(0, shownCount).join(QStringLiteral("、"));
    if (clashes.size() > shownCount)
        list += QStringLiteral(" 等");
    throw core::UserError(QStringLiteral("现金券号码 %1 已经存在（共 %2 个），没有生成任何现金券！")
                              .arg(list)
                              .arg(clashes.size()));
}

} // namespace

// Gives a column by name in any letter case; an unknown name gives an invalid QVariant. The type
// returned matters as well, because compareTickets chooses its comparison by it and updateChanged
// compares these values directly.
QVariant TicketRow::field(const QString& name) const
{
    const QString n = name.toLower();
    if (n == u"aut_id") return Aut_ID;
    if (n == u"tid") return TID;
    if (n == u"tname") return TName;
    if (n == u"money") return QVariant::fromValue(Money);
    if (n == u"begindate") return BeginDate;
    if (n == u"enddate") return EndDate;
    if (n == u"remark") return Remark;
    if (n == u"isuse") return isUse;
    if (n == u"isover") return isOver;
    if (n == u"isfh") return isFH;
    if (n == u"fhdate") return FHDate;
    if (n == u"usedate") return UseDate;
    return {};
}

const QStringList& TicketFields()
{
    static const QStringList f{QStringLiteral("Aut_ID"),  QStringLiteral("TID"),     QStringLiteral("TName"),
                               QStringLiteral("Money"),   QStringLiteral("BeginDate"), QStringLiteral("EndDate"),
                               QStringLiteral("Remark"),  QStringLiteral("isUse"),   QStringLiteral("isOver"),
                               QStringLiteral("isFH"),    QStringLiteral("FHDate"),  QStringLiteral("UseDate")};
    return f;
}

QList<TicketRow> readTickets(core::Db& db, TicketScope scope)
{
    switch (scope) {
    case TicketScope::Issued:
        return readRows(db, QStringLiteral(" WHERE COALESCE(isFH, 0) = 1"));
    case TicketScope::NotIssued:
        return readRows(db, QStringLiteral(" WHERE COALESCE(isFH, 0) = 0"));
    case TicketScope::All:
        break;
    }
    return readRows(db, QString());
}

// The same condition that issueTickets repeats in its UPDATE, so a voucher listed here is refused
// there only if it changed in between.
QList<TicketRow> readTicketsForIssue(core::Db& db)
{
    return readRows(db, QStringLiteral(" WHERE COALESCE(isFH, 0) = 0 AND COALESCE(isOver, 0) = 0"));
}

// The voucher has to cover the whole span asked for, not just touch it: one valid from the 1st to
// the 30th matches 5th to 10th but not 5th to 31st. A missing date fails when its bound is set.
// Empty texts and a zero amount do not filter, but the two flags always do.
bool ticketMatches(const TicketRow& row, const TicketFilter& f)
{
    if (f.from.isValid() && !(row.BeginDate.isValid() && row.BeginDate <= f.from))
        return false;
    if (f.to.isValid() && !(row.EndDate.isValid() && row.EndDate >= f.to))
        return false;
    if (!f.number.isEmpty() && !row.TID.contains(f.number, Qt::CaseInsensitive))
        return false;
    if (!f.title.isEmpty() && !row.TName.contains(f.title, Qt::CaseInsensitive))
        return false;
    if (!f.money.isZero() && row.Money != f.money)
        return false;
    return row.isOver == f.isOver && row.isUse == f.isUse;
}

// Texts follow the locale's order, and false comes before true. A field that is unknown makes all
// rows equal, which leaves the order unchanged in the stable sort of shown.
int compareTickets(const TicketRow& a, const TicketRow& b, const QString& field)
{
    const QVariant x = a.field(field);
    const QVariant y = b.field(field);
    if (x.metaType() == QMetaType::fromType<core::Money>()) {
        const core::Money p = x.value<core::Money>(), q = y.value<core::Money>();
        return p < q ? -1 : (q < p ? 1 : 0);
    }
    switch (x.typeId()) {
    case QMetaType::QString:
        return QString::localeAwareCompare(x.toString(), y.toString());
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::Bool:
    case QMetaType::LongLong: {
        const QPartialOrdering o = QVariant::compare(x, y);
        return o == QPartialOrdering::Less ? -1 : (o == QPartialOrdering::Greater ? 1 : 0);
    }
    default:
        return 0;
    }
}

// Only fills a row and stores nothing. Since both end days count, 30 days added make the voucher
// valid on 31 days. The number is a proposal that save checks again.
TicketRow newTicket(core::Db& db, const QDate& today, const core::BillNoContext& ctx)
{
    TicketRow t;
    t.BeginDate = today;
    t.EndDate = today.addDays(30);
    t.TID = core::GetBillNo(db, QStringLiteral("B_Ticket"), QStringLiteral("TID"), 0, ctx);
    return t;
}

// Each row is kept twice, as the working copy and as the original that hasChanges, cancel and save
// compare with or return to.
void TicketList::load(QList<TicketRow> rows)
{
    m_entries.clear();
    m_entries.reserve(rows.size());
    for (TicketRow& r : rows)
        m_entries.append({r, r, false, false});
}

bool TicketList::hasChanges() const
{
    for (const Entry& e : m_entries) {
        if (e.added || e.deleted)
            return true;
        for (const EditColumn& c : kEditColumns)
            if (e.row.field(QString::fromLatin1(c.name)) != e.original.field(QString::fromLatin1(c.name)))
                return true;
    }
    return false;
}

// Returns the position in the full list, which is also the kind of index update, remove and shown
// use.
int TicketList::append(const TicketRow& row)
{
    m_entries.append({row, row, true, false});
    return int(m_entries.size()) - 1;
}

void TicketList::update(int i, const TicketRow& row)
{
    TicketRow r = row;
    // The key stays that of the stored row whatever the caller passes, because save finds the row
    // to write by it.
    r.Aut_ID = m_entries.at(i).row.Aut_ID;
    m_entries[i].row = r;
}

// A row never stored simply disappears, and the indexes behind it move down by one, so indexes
// taken from shown earlier must be fetched again. A stored row keeps its place and is only marked,
// as save needs its key for the DELETE.
void TicketList::remove(int i)
{
    if (m_entries.at(i).added)
        m_entries.removeAt(i);
    else
        m_entries[i].deleted = true;
}

// Drops the added rows and brings back the deleted ones along with their first values.
void TicketList::cancel()
{
    QList<Entry> kept;
    for (Entry& e : m_entries)
        if (!e.added)
            kept.append({e.original, e.original, false, false});
    m_entries = kept;
}

// Gives indexes into the full list, not rows, so they can be passed to update and remove. A null
// filter shows everything not deleted, and an empty sort field keeps the list's order.
QList<int> TicketList::shown(const TicketFilter* filter, const QString& sortField, bool ascending) const
{
    QList<int> out;
    for (int i = 0; i < m_entries.size(); ++i)
        if (!m_entries.at(i).deleted && (!filter || ticketMatches(m_entries.at(i).row, *filter)))
            out.append(i);
    if (!sortField.isEmpty())
        std::stable_sort(out.begin(), out.end(), [&](int a, int b) {
            const int c = compareTickets(m_entries.at(a).row, m_entries.at(b).row, sortField);
            // Descending turns the test round instead of reversing the result, so equal rows keep
            // their list order in both directions.
            return ascending ? c < 0 : c > 0;
        });
    return out;
}

void TicketList::save(core::Db& db)
{
    // The work is done on a copy, so when a statement throws, the list still holds the operator's
    // edits and its added and deleted marks for another try.
    QList<Entry> entries = m_entries;
    {
        core::Transaction tx(db);
        // Deletions go first, so a number they free can be given to another voucher in the same
        // save.
        for (const Entry& e : entries)
            if (e.deleted && !e.added)
                db.exec(QStringLiteral("DELETE FROM B_Ticket WHERE Aut_ID = :id"), {{":id", e.row.Aut_ID}});
        for (Entry& e : entries) {
            if (e.deleted)
                continue;
            if (e.added) {
                requireFreeNumber(db, e.row.TID, 0);
                e.row.Aut_ID = insertTicket(db, e.row);
            } else {
                if (e.row.TID != e.original.TID)
                    requireFreeNumber(db, e.row.TID, e.row.Aut_ID);
                updateChanged(db, e.row, e.original);
            }
        }
        tx.commit();
    }
    // Reached only after the commit: the saved values become the new originals, the added rows now
    // carry their keys, and hasChanges is false again.
    m_entries.clear();
    for (const Entry& e : entries)
        if (!e.deleted)
            m_entries.append({e.row, e.row, false, false});
}

// Empty text passes here; the checks for missing values are in ticketBatchNumbers and
// createTicketBatch.
bool isBatchNumber(const QString& text, bool amount)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    if (!amount)
        return allDigits(t);
    core::Money m;
    return core::Money::tryParse(t, &m);
}

QStringList ticketBatchNumbers(const QString& prefix, const QString& from, const QString& to)
{
    const QString f = from.trimmed(), t = to.trimmed();
    if (f.isEmpty() || t.isEmpty())
        throw core::UserError(QStringLiteral("请输入起始号和结束号！"));
    if (!allDigits(f) || !allDigits(t))
        throw core::UserError::numbered(1091);
    // Beyond 18 digits the numbers no longer fit a counter; no batch that long is meant.
    if (f.size() > 18 || t.size() > 18)
        throw core::UserError(QStringLiteral("起始号和结束号最多 18 位数字！"));
    const qint64 first = f.toLongLong(), last = t.toLongLong();
    // A reversed span is no error but an empty batch, for which createTicketBatch returns 0
    // without writing.
    if (first > last)
        return {};
    // The batch has last - first + 1 numbers, so exactly kMaxTicketBatch of them are still
    // allowed.
    if (last - first >= kMaxTicketBatch)
        throw core::UserError(QStringLiteral("一次最多生成 %1 张现金券，请分批生成！").arg(kMaxTicketBatch));
    // The width is what was typed in the to field: from 1 to "10" gives 01 … 10.
    const int width = int(t.size());
    QStringList out;
    out.reserve(int(last - first + 1));
    for (qint64 n = first; n <= last; ++n)
        out.append(prefix + QString::number(n).rightJustified(width, QLatin1Char('0')));
    return out;
}

// Checks the amount and the numbers before opening the transaction, then writes all vouchers or
// none. Returns how many were made.
int createTicketBatch(core::Db& db, const TicketBatch& batch, const std::function<void(int, int)>& progress)
{
    const QString valueText = batch.value.trimmed();
    if (valueText.isEmpty())
        throw core::UserError::numbered(1092);
    core::Money value;
    if (!core::Money::tryParse(valueText, &value))
        throw core::UserError::numbered(1091);
    // A voucher worth nothing, or less, would raise the bill it is taken on.
    if (value <= core::Money())
        throw core::UserError::numbered(1092);
    const QStringList numbers = ticketBatchNumbers(batch.prefix, batch.from, batch.to);
    if (numbers.isEmpty())
        return 0;

    TicketRow t;
    t.TName = batch.title;
    t.Money = value;
    t.BeginDate = batch.begin;
    t.EndDate = batch.end;
    t.Remark = batch.remark;
    const int total = int(numbers.size());
    try {
        core::Transaction tx(db);
        // Checked before the first insert, so the operator gets the taken numbers in the message
        // rather than a database error.
        refuseClashes(batchClashes(db, batch.prefix, numbers));
        int done = 0;
        for (const QString& number : numbers) {
            t.TID = number;
            insertTicket(db, t);
            // Called inside the transaction, so a reported count is not yet committed. An
            // exception thrown by the callback ends the batch before the commit.
            if (progress)
                progress(++done, total);
        }
        tx.commit();
    } catch (const core::DbError&) {
        // Another station made some of these numbers while this batch was written: the
        // catalog's unique index refused ours, the batch is rolled back, and the operator
        // hears which numbers are taken.
        if (!db.inTransaction())
            refuseClashes(batchClashes(db, batch.prefix, numbers));
        throw;
    }
    return total;
}

// Issues all the vouchers or none: the first one that cannot be issued throws before the commit.
// An id listed twice fails on its second turn, because the first has already set isFH.
void issueTickets(core::Db& db, const QList<qint64>& ids, const QDateTime& when)
{
    core::Transaction tx(db);
    for (qint64 id : ids) {
        if (db.exec(QStringLiteral("UPDATE B_Ticket SET isFH = 1, FHDate = :when WHERE Aut_ID = :id "
                                   "AND COALESCE(isFH, 0) = 0 AND COALESCE(isOver, 0) = 0"),
                    {{":when", when}, {":id", id}})
            != 1) {
            // Read only for the message; for a deleted voucher there is no number left to show.
            const QVariant tid = db.scalar(QStringLiteral("SELECT TID FROM B_Ticket WHERE Aut_ID = :id"), {{":id", id}});
            throw core::ConflictError(
                QStringLiteral("现金券“%1”已被其他站点发放、作废或删除，本次没有发放任何现金券。").arg(tid.toString()));
        }
    }
    tx.commit();
}

} // namespace tableservice
