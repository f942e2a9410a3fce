/*
 * Tells whether a swiped text is a member's card and turns the answer into what the swipe dialog
 * does. checkMemberCard picks the database, finds the member and, if the settings ask for it, has
 * the caller's PinAsker run the PIN check; decideSwipe then maps the outcome to closing, a label
 * or a cleared box. Neither keeps state between swipes.
 */
#include "core/logic/MemberCardCheck.h"
#include "core/logic/MifareCard.h"
#include "core/logic/PasswordCheck.h"

namespace core {

VIPCardSettings loadVIPCardSettings(Db& db)
{
    VIPCardSettings s;
    const auto row = db.one(QStringLiteral("SELECT CardPWD, isUMIMa FROM P_VIPSet ORDER BY Aut_ID"));
    // Without a settings row the defaults stand: no key text, and no PIN is asked.
    if (!row)
        return s;
    s.CardPWD = openStoredKey(row->text(QStringLiteral("CardPWD")));
    s.isUMIMa = row->flag(QStringLiteral("isUMIMa"));
    return s;
}

CardServerSettings cardServerSettingsOf(const SysOption& option)
{
    CardServerSettings s;
    s.DServer = option.DServer;
    s.DUser = option.DUser;
    s.DPwd = option.DPwd;
    s.DPort = option.DPort;
    return s;
}

bool memberCardsOnServer(ProgramKind kind, const SysOption& option, bool LocalOnly)
{
    if (!option.isChain)
        return false;
    // LocalOnly matters for Quillet alone: any other chain program gets true even with it set.
    return !(kind == ProgramKind::Quillet && LocalOnly);
}

CardCheck checkMemberCard(Db& local, const MemberCardPlace& place, const QString& text,
                          bool isUMIMa, bool AskPin, const PinAsker& askPin)
{
    Db* where = &local;
    // An unreachable server ends the check. There is no fallback to the local database, whose
    // answer could differ from the server's.
    if (place.chain) {
        where = place.connect ? place.connect() : nullptr;
        if (!where)
            return CardCheck::NoServer;
    }
    const auto member = where->one(QStringLiteral("SELECT Aut_ID, CardPWD FROM B_Client "
                                                  "WHERE CCIP = :card ORDER BY Aut_ID"),
                                   {{QStringLiteral(":card"), text}});
    if (!member)
        return CardCheck::NotFound;
    // Locally both switches are needed: isUMIMa on with AskPin off accepts the card without a PIN.
    const bool ask = isUMIMa && (place.chain || AskPin);
    if (!ask)
        return CardCheck::Found;
    const PinCheck check = memberPinCheck(*where, member->integer(QStringLiteral("Aut_ID")),
                                          member->text(QStringLiteral("CardPWD")));
    // A missing asker counts as a refusal, so a required PIN is not skipped.
    return askPin && askPin(check) ? CardCheck::Found : CardCheck::PinRefused;
}

PinCheck memberPinCheck(Db& where, qint64 memberKey, const QString& stored)
{
    Db* db = &where;
    // The key and stored PIN are copied into the check, but the database is held by pointer and
    // must stay open as long as the check is used.
    return [db, memberKey, stored](const QString& typed) {
        return checkAndUpgradePassword(*db, QStringLiteral("B_Client"), QStringLiteral("Aut_ID"),
                                       memberKey, QStringLiteral("CardPWD"), stored, typed);
    };
}

SwipeDecision decideSwipe(CardCheck check, bool MustExist, const QString& text)
{
    SwipeDecision d;
    switch (check) {
    case CardCheck::NoServer:
        // Kept open: the link is tried again at the next swipe.
        d.label = swipeNoServer();
        d.clearBox = true;
        return d;
    case CardCheck::PinRefused:
        d.clearBox = true;
        // A refused PIN keeps the dialog open for another card when a member is wanted. In issuing
        // mode it closes with an empty result, so nothing is issued.
        if (MustExist) {
            d.label = swipePrompt();
        } else {
            d.close = true;
        }
        return d;
    case CardCheck::NotFound:
        if (MustExist) {
            d.label = swipeInvalid();
            d.clearBox = true;
        } else {
            // In issuing mode an unknown card is the good case: its text becomes the result.
            d.close = true;
            d.result = text;
        }
        return d;
    case CardCheck::Found:
        if (MustExist) {
            d.close = true;
            d.result = text;
        } else {
            d.alreadyIssued = true;
            d.label = swipePrompt();
        }
        return d;
    }
    return d;
}

QString swipePrompt()
{
    return QStringLiteral("请刷卡....");
}

QString swipeInvalid()
{
    return QStringLiteral("卡无效，请重新刷卡.");
}

QString swipeNoServer()
{
    return QStringLiteral("无法连接储值卡服务器");
}

} // namespace core
