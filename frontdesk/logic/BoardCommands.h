// The touch board's command keys: which screen or step each key starts for the state of the table it acts on.
#pragma once

namespace frontdesk {

// The keys and gestures of the board.
enum class BoardKey {
    Order,              // "点菜"
    BoardDoubleClick,   // a double click on a board table
    StripDoubleClick,   // a double click on a party of the shared-table strip
    Open,               // "开台"
    FollowUp,           // "跟单"
    NotifyKitchen,      // "知会厨部"
    SoldOut,            // "出品沽清"
    Checkout,           // "结账"
    Clear,              // "清台"
    Takeout,            // "【外卖开单】"
    History,            // "【历史】"
    Logout,             // "注销"
};

// What a key starts.
enum class BoardAction {
    Nothing,            // the key does nothing here and says nothing
    OrderScreen,        // ordering for the current cell's table and bill
    QuickOpen,          // the free table opened at once, then ordering on its new bill
    OpeningForm,        // the opening form for the board table with its state as the mode
    OpeningKind,        // the opening-kind dialog, then the opening form
    FollowUpScreen,
    NotifyScreen,
    SoldOutScreen,
    CheckoutScreen,
    ClearParty,         // asks, then clears the strip's party
    ClearAtOnce,        // a paid table freed without a question
    ClearAsk,           // asks, then clears the opened table and its empty bill
    TakeoutScreen,      // ordering on a new takeout bill
    HistoryScreen,
    CloseBoard,
};

// What the board shows when a key is pressed. The current cell of a command is the strip's
// party when the strip holds the focus, otherwise the board table.
struct BoardCommandContext
{
    bool boardCell = false;     // a board table is chosen (the board has cells, the index in them)
    int boardState = 0;
    bool stripFocused = false;  // the strip has the focus and a party chosen
    int stripState = 0;
    bool doubleOpenRoom = false; // station switch "双击自动开台"
};

// The table of the commands: states only choose the step; every write re-checks the table in
// its own transaction.
BoardAction boardCommand(BoardKey key, const BoardCommandContext& c);

} // namespace frontdesk
