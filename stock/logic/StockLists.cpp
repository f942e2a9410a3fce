/*
 * Builds the query behind a document list, interprets the flags of the rows it returns and deletes
 * a document that is still open. The flags isShenHe and isRed are what posting and reversing set,
 * so the list state and the delete guard depend on the same two columns. Deleting decides by the
 * stored row and not by what the list shows.
 */
#include "stock/logic/StockLists.h"

#include "core/logic/Errors.h"
#include "tableservice/logic/BillLock.h"

namespace stock {

core::Statement documentListStatement(const StockKind& kind, const QDate& first, const QDate& last,
                                      const core::SqlCondition& condition)
{
    core::Statement st;
    st.sql = QStringLiteral("SELECT * FROM BillMaster WHERE BillType = :kind");
    st.params = {{QStringLiteral(":kind"), kind.billType}};
    // The condition is put in parentheses so that an OR inside it cannot let in documents of
    // another kind or period.
    if (!condition.isEmpty()) {
        st.sql += QStringLiteral(" AND (") + condition.sql + QLatin1Char(')');
        st.params += condition.params;
    }
    st.sql += QStringLiteral(" AND BDate >= :first AND BDate < :after ORDER BY BDate, BNo");
    st.params.append({QStringLiteral(":first"), first.startOfDay()});
    st.params.append({QStringLiteral(":after"), last.addDays(1).startOfDay()});
    return st;
}

QString documentListCaption(const QString& column)
{
    static const QList<std::pair<const char*, const char*>> captions{
        {"BNo", "单据编号"}, {"BDate", "单据日期"}, {"BillNo", "原始单号"}, {"DDate", "完成日期"},
        {"Operator", "制单人"}, {"SheMan", "审核人"}, {"RedMan", "冲红人"}, {"MRemark", "备注"}};
    for (const auto& [c, caption] : captions)
        if (column.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(caption);
    return {};
}

DocumentState documentState(const QVariant& isShenHe, const QVariant& isRed)
{
    // Reversed is tested first because reversing sets isRed and leaves isShenHe at 1. A null flag
    // reads as 0.
    if (isRed.toInt() != 0)
        return DocumentState::Reversed;
    if (isShenHe.toInt() != 0)
        return DocumentState::Posted;
    return DocumentState::Open;
}

bool stateAccepts(StateFilter filter, const QVariant& isShenHe, const QVariant& isRed)
{
    // A reversed document passes both Posted and Reversed, since the Posted filter looks at
    // isShenHe alone.
    switch (filter) {
    case StateFilter::Unposted: return isShenHe.toInt() == 0;
    case StateFilter::Posted: return isShenHe.toInt() != 0;
    case StateFilter::Reversed: return isRed.toInt() != 0;
    case StateFilter::All: break;
    }
    return true;
}

void deleteStockDocument(core::Db& db, const QString& billNo)
{
    core::Transaction tx(db);
    const core::Params key{{QStringLiteral(":b"), billNo}};
    // The header goes only as it stands now, neither posted nor reversed: posting takes the
    // same row first, so one of the two waits for the other and sees what it left.
    const int gone = db.exec(QStringLiteral("DELETE FROM BillMaster WHERE BNo = :b AND COALESCE(isShenHe, 0) = 0 "
                                            "AND COALESCE(isRed, 0) = 0"),
                             key);
    // Nothing was deleted, so the row is read to find out why: missing, reversed or posted. Each
    // throw leaves before the commit.
    if (gone != 1) {
        const auto head = db.one(QStringLiteral("SELECT isShenHe, isRed FROM BillMaster WHERE BNo = :b"), key);
        if (!head)
            throw core::ConflictError(tableservice::kChangedMeanwhile);
        throw core::UserError::numbered(head->flag(QStringLiteral("isRed")) ? 1139 : 1138);
    }
    // The lines go only after the header's guarded delete succeeded, so a refused document keeps
    // them.
    db.exec(QStringLiteral("DELETE FROM BillDetail WHERE BNo = :b"), key);
    tx.commit();
}

} // namespace stock
