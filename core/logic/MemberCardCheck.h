// Checking a swiped member card against the members, locally or on the chain card server.
#pragma once
#include "core/logic/CardServerLink.h"
#include "core/logic/Db.h"
#include "core/logic/Options.h"

#include <QString>
#include <functional>

namespace core {

// What the swipe dialog reads of the stored-value settings (P_VIPSet): the member cards'
// key text, opened, and whether a card's PIN is asked.
struct VIPCardSettings
{
    QString CardPWD;
    bool isUMIMa = false;
};
VIPCardSettings loadVIPCardSettings(Db& db);

// The card server's settings as the options hold them.
CardServerSettings cardServerSettingsOf(const SysOption& option);

// Where the members of a swiped card are looked up. In chain mode the link is made by
// `connect`, which answers the card server's connection or null when it cannot be reached.
struct MemberCardPlace
{
    bool chain = false;
    std::function<Db*()> connect;
};
// Chain mode for a branch whose member cards live on the card server; Quillet's LocalOnly
// keeps the lookup local even then (the other programs do not read it).
bool memberCardsOnServer(ProgramKind kind, const SysOption& option, bool LocalOnly);

// Asks a card's PIN: the check compares a typed PIN with the stored one; the answer is
// whether the asking ended with a PIN the check accepted.
using PinCheck = std::function<bool(const QString& typed)>;
using PinAsker = std::function<bool(const PinCheck& check)>;

// The PIN check of one member row of `where` (its key and stored PIN): an older stored form
// that matches is replaced by the hash.
PinCheck memberPinCheck(Db& where, qint64 memberKey, const QString& stored);

enum class CardCheck {
    Found,            // the card belongs to a member (and the PIN, when asked, was right)
    NotFound,         // no member has this card
    PinRefused,
    NoServer,         // chain mode and the card server cannot be reached
};

// The card check of a swiped text: the B_Client row whose CCIP is exactly the text, then
// its PIN when `isUMIMa` is on and, locally, `AskPin` too (on the card server only isUMIMa
// counts). The PIN is compared with its stored hash; an older stored form that matches is
// replaced by the hash where the card was found.
CardCheck checkMemberCard(Db& local, const MemberCardPlace& place, const QString& text,
                          bool isUMIMa, bool AskPin, const PinAsker& askPin);

// What the swipe dialog does with a card check.
struct SwipeDecision
{
    bool close = false;
    QString result;         // the accepted card text when closing; empty = nothing accepted
    QString label;          // the prompt the dialog shows when it stays
    bool clearBox = false;
    bool alreadyIssued = false;   // issuing mode met a member's card: message 1183
};
// MustExist on accepts only a member's card; off (issuing a new card) only an unknown one.
SwipeDecision decideSwipe(CardCheck check, bool MustExist, const QString& text);

// The label texts of the swipe dialog.
QString swipePrompt();        // "请刷卡...."
QString swipeInvalid();       // "卡无效，请重新刷卡."
QString swipeNoServer();      // "无法连接储值卡服务器"

} // namespace core
