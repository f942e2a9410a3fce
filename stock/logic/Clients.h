// Customers, members and groups (B_Client) with their group members, card links, members made in batches and the stored-value card settings.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include "stock/logic/MasterData.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace stock {

inline constexpr int kTagClients = 6101;
inline constexpr int kTagCreateVIP = 6107;
inline constexpr int kTagVIPMoneySet = 6108;
// The recharge and the stored-value query open through the dispatcher by these tags.
inline constexpr int kTagVIPRecharge = 6109;
inline constexpr int kTagVIPQuery = 6110;

// B_Client.iType
inline constexpr int kRegularClient = 1;
inline constexpr int kGroupClient = 2;
inline constexpr int kMemberClient = 3;

// The card number is what the stored-value journal keeps in its VIP column.
inline constexpr int kCardNumberWidth = 30;

// The columns of B_Client as the schema spells them (a PostgreSQL result gives them in lower case).
const QStringList& clientColumns();
// The running totals the checkouts and the stored-value journal keep: the file shows them
// and never writes them.
const QStringList& clientRunningColumns();

// The customers of one kind, oldest first: every column under its schema spelling.
QList<PendingRow> loadClients(core::Db& db, int iType);
// A new customer of a kind: in use, with the options' default discount scheme.
PendingRow newClient(int iType, qint64 defaultScheme);

// One find field: the rows whose `column` contains `text`, matched literally.
struct ClientFind
{
    QString column;
    QString text;
};
// Every non-empty find must hold; a row not saved yet is always kept on show.
bool clientMatchesFind(const PendingRow& row, const QList<ClientFind>& finds);
// The state radios: "全部" and "使用" keep every row, "停用" and "挂失" the rows in that state.
bool clientMatchesState(const PendingRow& row, const QString& radio);
// The row whose card text is `text` ignoring case; -1 when none.
int clientIndexByCardText(const QList<PendingRow>& rows, const QString& text);

// Refuses a row about to be written: no card number (1169), no name (1170), a card number
// longer than the journal keeps.
void checkClientRow(const PendingRow& row);

// Writes the pending rows in one transaction. New rows get their card number as PIN (a
// hash, made before the transaction). Only the columns the operator changed are written,
// each compared with the database first (changed meanwhile: the reload message), so what a
// checkout wrote meanwhile stays; the running totals are never written. A card number used
// by another row in any letter case is refused (1182), as is a change of the card number
// of a member with journal rows, and the delete of a customer with journal rows, a balance
// or an amount on account. A deleted group's members go with it. On a refusal nothing is
// written and the rows stay as they were.
void saveClients(core::Db& db, QList<PendingRow>& rows);

// Group members of a group (none for a group not saved yet).
QList<PendingRow> loadGroupMembers(core::Db& db, qint64 group);
// Refused with 1061 while the group has no key.
PendingRow newGroupMember(qint64 group);
void saveGroupMembers(core::Db& db, QList<PendingRow>& rows);
void deleteGroupMember(core::Db& db, qint64 key);
bool groupHasAgreement(core::Db& db, qint64 group);

// The customer other than `except` whose card text is `text`, 0 when none.
qint64 cardTextHolder(core::Db& db, const QString& text, qint64 except);
// Links a card text to a customer (isShenHe set), decided in the writing transaction: a
// text another customer holds is refused with 1173, also when two stations link it at once.
void linkCardText(core::Db& db, qint64 client, const QString& text);
// The member of a card number, for the card-writing dialog; nullopt when none.
std::optional<core::Row> memberByCardNumber(core::Db& db, const QString& C_ID);

// ---------------------------------------------------------------- members made in batches

struct BatchForm
{
    qint64 VAut_ID = 0;
    qint64 disFAAut_ID = 0;
    QString UseState = QStringLiteral("使用");
    bool isGZ = false;
    bool isTime = false;
    bool isCZ = false;
    QString Times = QStringLiteral("0");
    QString faceValue = QStringLiteral("0");
    QDateTime dqDate;
    int iType = kMemberClient;
    QString prefix = QStringLiteral("899");
    QString start = QStringLiteral("00001");
    QString count = QStringLiteral("10");
    bool exclude = false;
    QString exclude1 = QStringLiteral("4");
    QString exclude2 = QStringLiteral("7");
};

inline constexpr int kMaxBatchCards = 10000;

struct BatchMember
{
    QString C_ID;
    int iType = kMemberClient;
    qint64 VAut_ID = 0;
    qint64 disFAAut_ID = 0;
    QString UseState;
    bool isGZ = false, isTime = false, isCZ = false;
    int Times = 0;
    core::Money YMoney;          // the face value
    QDateTime dqDate;
    QString CardPWD;             // the PIN's hash, once made
};

// The numbers of a batch: 1163 without a level, 1164 without a scheme, 1165 and 1166 for a
// count or start that is no integer; a count outside 1 to 10,000, a face value that is not
// an amount of at least 0 and a prefix that holds an exclusion text (no number could be
// made) are refused too.
QList<BatchMember> generateBatchMembers(const BatchForm& form);
// Makes the PIN hashes (each the member's card number) on worker threads; `progress` is
// called on the caller's thread now and then with the hashes made, and stops the work by
// answering false (then false comes back and the members keep no hash).
bool hashBatchPins(QList<BatchMember>& members, const std::function<bool(int done, int total)>& progress = {});
// Writes the members and each stored-value card's "制卡面值" journal row (its face value
// then is the balance) in one transaction: a card number already used, in any letter case,
// refuses the whole batch with "卡号 X 已经存在", also when another station saves an
// overlapping batch at the same moment. PINs not hashed yet are hashed first.
void saveBatchMembers(core::Db& db, QList<BatchMember>& members, const QString& operatorName);

// ---------------------------------------------------------------- stored-value card settings

// The kind under which member cards' keys are kept in the key history: an empty text, which
// must be bound as text (a null kind would match no row).
inline const QString kMemberCardKind = QString(QLatin1String(""));

struct VIPSettings
{
    qint64 Aut_ID = 0;
    QString CarType, UseState;
    bool isFDSelf = false, isCZCard = false, isFindCard = false, isNotNet = false, isUMIMa = false,
         isPrint = false;
    QString CardPWD;             // plain here, sealed in the row
    QString DServer, DUser;
    QString DPwd;                // plain here, sealed in the row
    QString DPort;
};
VIPSettings loadVIPSettings(core::Db& db);
// Writes the row (sealing the two secrets); a card key not remembered yet for member cards
// goes into the key history once, sealed.
void saveVIPSettings(core::Db& db, VIPSettings& s);
// Whether cards were already linked to members: a new key leaves them on the old one.
bool memberCardsLinked(core::Db& db);

} // namespace stock
