/*
 * Turns a key press and a snapshot of focus and table states into the one step it starts, reading
 * nothing but its arguments and changing nothing. Keys that need no table are answered first, and
 * a missing board cell ends the call for all others. What remains is judged by state: some keys
 * look at the strip's party when the strip has the focus, others at one fixed side. A state that a
 * key does not list gives Nothing.
 */
#include "frontdesk/logic/BoardCommands.h"

#include "core/logic/RoomStatus.h"

#include <initializer_list>

namespace frontdesk {

namespace {

bool in(int state, std::initializer_list<int> states)
{
    for (int s : states)
        if (s == state)
            return true;
    return false;
}

} // namespace

BoardAction boardCommand(BoardKey key, const BoardCommandContext& c)
{
    using A = BoardAction;
    using namespace core;
    // Keys that need no table.
    switch (key) {
    case BoardKey::SoldOut: return A::SoldOutScreen;
    case BoardKey::Takeout: return A::TakeoutScreen;
    case BoardKey::History: return A::HistoryScreen;
    case BoardKey::Logout: return A::CloseBoard;
    default: break;
    }
    // This comes before the strip is looked at, so a focused strip without a chosen board cell
    // starts nothing either.
    if (!c.boardCell)
        return A::Nothing;
    const bool strip = c.stripFocused;
    const int current = strip ? c.stripState : c.boardState;
    switch (key) {
    case BoardKey::Order:
    case BoardKey::BoardDoubleClick:
        // With the strip focused, current is the party's state and says nothing about the table
        // clicked, so the click is dropped.
        if (key == BoardKey::BoardDoubleClick && strip)
            return A::Nothing;
        if (in(current, {RoomOpened, RoomOrdered, RoomServed}))
            return A::OrderScreen;
        // Only a board table can be opened from here; a strip party in RoomFree falls through to
        // Nothing.
        if (!strip && current == RoomFree)
            return c.doubleOpenRoom ? A::QuickOpen : A::OpeningForm;
        return A::Nothing;
    case BoardKey::StripDoubleClick:
        return strip && in(c.stripState, {RoomOpened, RoomOrdered, RoomServed, RoomCheckedOut, RoomBanquetSide})
                   ? A::OrderScreen
                   : A::Nothing;
    case BoardKey::Open:
        // Always the board table's state, also with the strip focused.
        if (in(c.boardState, {RoomFree, RoomReserved}))
            return A::OpeningForm;
        if (in(c.boardState, {RoomOpened, RoomOrdered, RoomServed, RoomCheckedOut, RoomBanquetSide}))
            return A::OpeningKind;
        return A::Nothing;
    case BoardKey::FollowUp:
        return in(current, {RoomOrdered, RoomServed}) ? A::FollowUpScreen : A::Nothing;
    case BoardKey::NotifyKitchen:
        return current == RoomOrdered ? A::NotifyScreen : A::Nothing;
    case BoardKey::Checkout:
        return in(current, {RoomOrdered, RoomServed, RoomCheckedOut, RoomBillAsked}) ? A::CheckoutScreen : A::Nothing;
    case BoardKey::Clear:
        if (strip)
            return in(c.stripState, {RoomOpened, RoomCheckedOut}) ? A::ClearParty : A::Nothing;
        // RoomCheckedOut and RoomOpened part ways here, while the strip treats both alike. Ordered
        // or served tables are not cleared on either side.
        if (c.boardState == RoomCheckedOut)
            return A::ClearAtOnce;
        if (c.boardState == RoomOpened)
            return A::ClearAsk;
        return A::Nothing;
    default:
        return A::Nothing;
    }
}

} // namespace frontdesk
