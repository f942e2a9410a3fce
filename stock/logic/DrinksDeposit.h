// The drinks deposit: guests' accounts (C_JSCF), the bottles they leave (C_JSCFDetail) and taking them out.
#pragma once
#include "core/logic/Columns.h"
#include "core/logic/Db.h"
#include "core/logic/Operator.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace stock {

inline const QString kDeposited = QStringLiteral("存放");
inline const QString kTakenOut = QStringLiteral("已取");
// Days a new item is kept; stored only, nothing acts on an item past them.
inline constexpr int kDepositDays = 15;

struct DepositAccount
{
    qint64 Aut_ID = 0;        // 0 until saved
    QString JID;
    QDateTime JDate;
    QString opName;           // column "operator"
    QString JMan, Tel, JMemo;
};
const core::Columns<DepositAccount>& depositAccountColumns();

struct DepositItem
{
    qint64 Aut_ID = 0;        // 0 until saved
    qint64 C_JSCFAut_ID = 0;
    QDateTime CFDate;
    QString JSContent;
    int KDateNum = kDepositDays;
    QString COperator;
    QString Status;
    QDateTime QZDate;
    QString QOperator, Remark;
};
const core::Columns<DepositItem>& depositItemColumns();

// Every account, oldest first, and the items of one account, oldest first.
QList<DepositAccount> loadDepositAccounts(core::Db& db);
QList<DepositItem> loadDepositItems(core::Db& db, qint64 account);
std::optional<DepositItem> loadDepositItem(core::Db& db, qint64 item);

// The find over the loaded accounts: a non-empty name must be part of JMan, a non-empty
// number part of JID, both when both are given; the texts match literally.
bool depositAccountMatches(const DepositAccount& a, const QString& name, const QString& number);

// The operator's name as the deposit keeps it (its 10 characters).
QString depositOperatorName(const core::Operator& op);
// A new account: the next number of "C_JSCF", now, and the operator.
DepositAccount newDepositAccount(core::Db& db, const core::Operator& op);
// A new item of a saved account: now, 15 days, "存放", registered by the operator.
// Refused with message 1068 while the account has no key.
DepositItem newDepositItem(core::Db& db, qint64 account, const core::Operator& op);

// Pending changes of one grid: rows added, rows changed (as they were read, and as they
// are now) and rows deleted (as they were read).
template <class T>
struct PendingRows
{
    QList<T> added;
    QList<std::pair<T, T>> changed;
    QList<T> deleted;
    bool isEmpty() const { return added.isEmpty() && changed.isEmpty() && deleted.isEmpty(); }
};

// Writes the accounts' changes in one transaction and gives the keys of the added ones.
// A changed or deleted account that another station changed or deleted meanwhile refuses
// the whole save with the reload message; so does an account that still holds items
// "存放" in the database, which is not deleted. A deleted account's items go with it.
QList<qint64> saveDepositAccounts(core::Db& db, const PendingRows<DepositAccount>& pending);
// Writes the items' changes in one transaction (the same refusals, and an account deleted
// meanwhile takes no items) and gives the keys of the added ones. Taking out is not
// written here: the item editor's columns are what is written.
QList<qint64> saveDepositItems(core::Db& db, const PendingRows<DepositItem>& pending);

// Takes an item out: Status becomes "已取", QZDate now unless it has one, with who and a
// remark. An item already taken out (here or at another station) is refused and keeps its
// first time; so is an item deleted meanwhile.
void takeOutDepositItem(core::Db& db, qint64 item, const QString& QOperator, const QString& Remark);

} // namespace stock
