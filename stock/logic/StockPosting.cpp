/*
 * Changes stock on hand when a document is posted or reversed, and offers this as catalog
 * procedures. A procedure call reaches postStockDocument, which locks the header, checks it, sets
 * its flag, sums the lines by store and goods and hands each sum to addStoreQuantities. A count
 * first has its lines rewritten by settleCount. All of it runs in one transaction, so flag and
 * stock change together, and the order of lock, checks and writes must be kept. Refusals come back
 * as text, while a lost compare-and-set is thrown.
 */
#include "stock/logic/StockPosting.h"

#include "core/logic/Errors.h"
#include "core/logic/Procedures.h"
#include "stock/logic/StockDocuments.h"
#include "stock/logic/StockKinds.h"

#include <QMap>

namespace stock {

using core::Db;
using core::Money;
using core::mulHalfEven;

// ON CONFLICT needs a unique key over store and goods. An existing row gets only its amounts
// raised, with null counted as 0, and keeps the names and unit copied earlier. Adding -3 to a row
// of 2 leaves -1. Zero amounts are a legitimate call: they create the row if needed and lock it.
void addStoreQuantities(Db& db, qint64 store, qint64 goods, Money q1, Money q2, Money q3)
{
    // The names are copied when the row is made, as the stock lists show them from here.
    // Kept prepared: a posting or a costing run changes many rows one after another.
    db.execKept(QStringLiteral(
                "INSERT INTO S_StoreSum (B_StoreAut_ID, S_ID, S_Name, B_GoodsAut_ID, C_ID, C_Name, Unit1, "
                "Amount1, Amount2, Amount3) VALUES (:s, (SELECT S_ID FROM B_Store WHERE Aut_ID = :s1), "
                "(SELECT S_Name FROM B_Store WHERE Aut_ID = :s2), :g, (SELECT C_ID FROM B_ChuPin WHERE Aut_ID = :g1), "
                "(SELECT C_Name FROM B_ChuPin WHERE Aut_ID = :g2), (SELECT Unit1 FROM B_ChuPin WHERE Aut_ID = :g3), "
                ":a1, :a2, :a3) ON CONFLICT (B_StoreAut_ID, B_GoodsAut_ID) DO UPDATE SET "
                "Amount1 = COALESCE(S_StoreSum.Amount1, 0) + excluded.Amount1, "
                "Amount2 = COALESCE(S_StoreSum.Amount2, 0) + excluded.Amount2, "
                "Amount3 = COALESCE(S_StoreSum.Amount3, 0) + excluded.Amount3"),
            {{":s", store}, {":s1", store}, {":s2", store}, {":g", goods}, {":g1", goods}, {":g2", goods},
             {":g3", goods}, {":a1", QVariant::fromValue(q1)}, {":a2", QVariant::fromValue(q2)},
             {":a3", QVariant::fromValue(q3)}});
}

namespace {

// Orders by store and then goods, so (1, 9) comes before (2, 3). QMap iterates in this order,
// which makes it the order in which stock rows are locked.
struct StockKey
{
    qint64 store = 0;
    qint64 goods = 0;
    friend bool operator<(const StockKey& a, const StockKey& b)
    {
        return a.store != b.store ? a.store < b.store : a.goods < b.goods;
    }
};

struct Change
{
    Money q1, q2, q3;
};

// A count posts the difference between what was counted and the stock as it stands at
// posting (not as it stood when the goods were added), and keeps that difference on the
// line, so the reversal takes off exactly what was put on.
void settleCount(Db& db, qint64 store, core::Rows& lines)
{
    // One store is involved, so sorting by goods gives the same lock order as StockKey does for
    // other postings.
    std::sort(lines.begin(), lines.end(), [](const core::Row& a, const core::Row& b) {
        return a.integer(QStringLiteral("B_GoodsAut_ID")) < b.integer(QStringLiteral("B_GoodsAut_ID"));
    });
    for (const core::Row& line : std::as_const(lines)) {
        const qint64 goods = line.integer(QStringLiteral("B_GoodsAut_ID"));
        if (goods == 0)
            continue;
        // It also creates a missing row with zeros, so the read below finds one and its result can
        // be used without a check.
        addStoreQuantities(db, store, goods, {}, {}, {});     // holds the row until the end
        const auto book = db.one(QStringLiteral("SELECT Amount1, Amount2, Amount3 FROM S_StoreSum "
                                                "WHERE B_StoreAut_ID = :s AND B_GoodsAut_ID = :g"),
                                 {{":s", store}, {":g", goods}});
        // Read after the row is held, so no other station can change the book stock between this
        // read and the posting.
        const Money b1 = book->money(QStringLiteral("Amount1")), b2 = book->money(QStringLiteral("Amount2")),
                    b3 = book->money(QStringLiteral("Amount3"));
        const Money r2 = line.money(QStringLiteral("Rate_2")), r3 = line.money(QStringLiteral("Rate_3"));
        // Counted minus book, unit by unit: 8 counted against 10 gives -2. Posting adds -2, and a
        // later reversal adds 2 whatever has moved in between.
        const Money a1 = line.money(QStringLiteral("Total_1")) - b1;
        const Money a2 = line.money(QStringLiteral("Total_2")) - b2;
        const Money a3 = line.money(QStringLiteral("Total_3")) - b3;
        // On a count line the UPrice columns hold the book quantities, not prices. Amount and
        // YTotal express the difference and the book stock in the first unit: differences of -2
        // and 1 with a Rate_2 of 12 give an Amount of 10, if the third unit is zero.
        db.updateRow(QStringLiteral("BillDetail"),
                     {{QStringLiteral("UPrice_1"), QVariant::fromValue(b1)},
                      {QStringLiteral("UPrice_2"), QVariant::fromValue(b2)},
                      {QStringLiteral("UPrice_3"), QVariant::fromValue(b3)},
                      {QStringLiteral("Amount_1"), QVariant::fromValue(a1)},
                      {QStringLiteral("Amount_2"), QVariant::fromValue(a2)},
                      {QStringLiteral("Amount_3"), QVariant::fromValue(a3)},
                      {QStringLiteral("Amount"), QVariant::fromValue(a1 + mulHalfEven(a2, r2) + mulHalfEven(a3, r3))},
                      {QStringLiteral("YTotal"), QVariant::fromValue(b1 + mulHalfEven(b2, r2) + mulHalfEven(b3, r3))}},
                     {{QStringLiteral("Aut_ID"), line.integer(QStringLiteral("Aut_ID"))}});
    }
}

// An empty answer means the change is allowed. Reversed is tested before posted because a reversed
// document still has isShenHe set, and the operator should be told the later state.
QString refusalOf(const core::Row& head, PostMode mode)
{
    const bool posted = head.flag(QStringLiteral("isShenHe"));
    const bool reversed = head.flag(QStringLiteral("isRed"));
    const bool uploaded = head.flag(QStringLiteral("isUp"));
    if (reversed)
        return QStringLiteral("单据已经冲红");
    if (uploaded)
        return QStringLiteral("单据已经上传");
    if (mode == PostMode::Post && posted)
        return QStringLiteral("单据已经审核过账");
    if (mode == PostMode::Reverse && !posted)
        return QStringLiteral("单据尚未审核过账");
    return {};
}

} // namespace

QString postStockDocument(Db& db, const QString& billNo, const QString& operatorName, PostMode mode, bool kitchen,
                          const QString& seen)
{
    core::Transaction tx(db);
    // Committing ends the transaction at once, which frees the header for other stations. It may
    // be used only before the first real write, otherwise a refused document would be left half
    // changed.
    auto refuse = [&](const QString& why) {
        tx.commit();      // nothing was written but the lock
        return why;
    };
    // The header's row is locked first: a second station posting the same document waits
    // here and then reads the state the first one left.
    if (db.exec(QStringLiteral("UPDATE BillMaster SET BNo = BNo WHERE BNo = :b"), {{":b", billNo}}) == 0)
        return refuse(QStringLiteral("单据不存在"));
    // The update above matched a row and holds it, so this read finds the header, with flags that
    // no other station can change until the transaction ends.
    const auto head = db.one(QStringLiteral("SELECT * FROM BillMaster WHERE BNo = :b"), {{":b", billNo}});
    const StockKind& kind = stockKind(int(head->integer(QStringLiteral("BillType"))));
    if (!kind.isValid())
        return refuse(QStringLiteral("未知的单据类型"));
    if (kind.kitchen != kitchen)
        return refuse(kind.kitchen ? QStringLiteral("厨部单据须由厨部领料过账") : QStringLiteral("此单据不是厨部单据"));
    if (const QString why = refusalOf(*head, mode); !why.isEmpty())
        return refuse(why);
    // Read again under the lock: what is posted is what the operator was shown.
    if (!seen.isEmpty() && documentStamp(loadDocument(db, billNo)) != seen)
        return refuse(core::kChangedMeanwhile);

    const qint64 mainStore = head->integer(QStringLiteral("B_StoreAut_ID"));
    const qint64 otherStore = head->integer(QStringLiteral("B_StoreAut_ID_O"));
    auto storeOf = [&](const StockMovement& mv) { return mv.store == StockMovement::Store::Main ? mainStore : otherStore; };
    // Only stores that the kind moves are demanded. An order without movements can be posted with
    // no store chosen.
    for (const StockMovement& mv : kind.movements)
        if (storeOf(mv) <= 0)
            return refuse(QStringLiteral("请选择仓库"));
    // With one store on both sides, both movements would fall on the same key and cancel out: -5
    // and +5 leave the stock untouched while the document counts as posted.
    if (kind.movements.size() == 2 && mainStore == otherStore)
        return refuse(QStringLiteral("调出仓库与调入仓库不能相同"));

    const qint64 key = head->integer(QStringLiteral("Aut_ID"));
    const bool posting = mode == PostMode::Post;
    // The extra condition repeats the flag checks inside the update itself, and the number of
    // changed rows tells whether it held. Reversing writes isRed and RedMan only, so isShenHe and
    // the name of whoever posted remain.
    const int changed = posting
        ? db.updateRow(QStringLiteral("BillMaster"), {{QStringLiteral("isShenHe"), 1}, {QStringLiteral("SheMan"), operatorName}},
                       {{QStringLiteral("Aut_ID"), key}},
                       QStringLiteral("COALESCE(isShenHe, 0) = 0 AND COALESCE(isRed, 0) = 0 AND COALESCE(isUp, 0) = 0"))
        : db.updateRow(QStringLiteral("BillMaster"), {{QStringLiteral("isRed"), 1}, {QStringLiteral("RedMan"), operatorName}},
                       {{QStringLiteral("Aut_ID"), key}},
                       QStringLiteral("isShenHe = 1 AND COALESCE(isRed, 0) = 0 AND COALESCE(isUp, 0) = 0"));
    if (changed != 1)
        throw core::ConflictError(QStringLiteral("单据已被其他站点修改，请刷新后再试"));

    if (!kind.movements.isEmpty()) {
        const QString linesSql = QStringLiteral("SELECT * FROM BillDetail WHERE BNo = :b ORDER BY Aut_ID");
        core::Rows lines = db.query(linesSql, {{":b", billNo}});
        // Only posting settles a count. Reversing must use the differences stored then, because
        // settling again would measure against stock that already includes them. The lines are
        // reloaded since settleCount writes its amounts to the table and not to this list.
        if (posting && kind.isCount()) {
            settleCount(db, mainStore, lines);
            lines = db.query(linesSql, {{":b", billNo}});
        }
        // Summed per store and goods and applied in key order, so two postings over the same
        // rows take their locks in one order and never wait on each other in a circle.
        QMap<StockKey, Change> changes;
        // A transfer of 5 from store 1 to store 2 gives -5 and +5 when posted, and +5 and -5 when
        // reversed.
        const int direction = posting ? 1 : -1;
        for (const core::Row& line : std::as_const(lines)) {
            const qint64 goods = line.integer(QStringLiteral("B_GoodsAut_ID"));
            if (goods == 0)
                continue;
            for (const StockMovement& mv : kind.movements) {
                // A key seen for the first time starts at zero. Two lines of 3 and 4 of the same
                // goods thus become one change of 7 per store.
                Change& c = changes[{storeOf(mv), goods}];
                const qint64 sign = mv.sign * direction;
                c.q1 += line.money(QStringLiteral("Amount_1")) * sign;
                c.q2 += line.money(QStringLiteral("Amount_2")) * sign;
                c.q3 += line.money(QStringLiteral("Amount_3")) * sign;
            }
        }
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            addStoreQuantities(db, it.key().store, it.key().goods, it->q1, it->q2, it->q3);
    }
    tx.commit();
    return {};
}

namespace {

// Arguments are taken by position, and a missing one reads as empty or 0. Without a mode the call
// is refused, and without a fourth argument the stamp comparison is skipped.
core::Rows postingProcedure(Db& db, const QVariantList& args, bool kitchen)
{
    const QString billNo = args.value(0).toString();
    const QString op = args.value(1).toString();
    const int mode = args.value(2).toInt();
    QString why;
    if (mode != 1 && mode != 2)
        why = QStringLiteral("过账方式只能是 1（过账）或 2（冲红）");
    else
        why = postStockDocument(db, billNo, op, mode == 1 ? PostMode::Post : PostMode::Reverse, kitchen,
                                args.value(3).toString());
    // No rows means success. A refusal is one row with the text in Reason, so a caller must look
    // at the result and not only for an exception.
    if (why.isEmpty())
        return {};
    return {core::makeRow({{QStringLiteral("Reason"), why}})};
}

} // namespace

void registerStockProcedures()
{
    // The two posting procedures differ only in the kitchen flag, and each refuses the documents
    // of the other.
    core::registerProcedure(QStringLiteral("MP_AddStoreSum"),
                            [](Db& db, const QVariantList& args) { return postingProcedure(db, args, false); });
    core::registerProcedure(QStringLiteral("MP_LXAddStoreSum"),
                            [](Db& db, const QVariantList& args) { return postingProcedure(db, args, true); });
    // The goods key comes first and the store second. A pair without a stock row yields no rows,
    // not zeros.
    core::registerProcedure(QStringLiteral("MP_StoreSum"), [](Db& db, const QVariantList& args) {
        return db.query(QStringLiteral("SELECT Amount1 AS Amount_1, Amount2 AS Amount_2, Amount3 AS Amount_3 "
                                       "FROM S_StoreSum WHERE B_GoodsAut_ID = :g AND B_StoreAut_ID = :s"),
                        {{":g", args.value(0).toLongLong()}, {":s", args.value(1).toLongLong()}});
    });
}

} // namespace stock
