// Quillet's station settings, section "KCset" of "PosSet": the keys, the values a station never set up starts with, the checks of typed values, and the counter bill's sizes taken from them.
#pragma once
#include "frontdesk/logic/PosSettings.h"

#include <QString>
#include <QStringList>
#include <array>

namespace counter {

// Quillet's section of "PosSet"; Mesaro's "set" is never read or written here.
inline constexpr char kCounterSection[] = "KCset";

// Lists keep the index of the entry chosen, this one when none is.
inline constexpr int kNoChoice = -1;
inline constexpr int kPosIndexMax = 100;      // the station number runs from 0 to 100

// The counter's display models in the order whose index KMonitor keeps.
const QStringList& counterDisplayChoices();   // 无 .. 中崎LCD系列 (ten)
// The receipt list.
const QStringList& receiptChoices();          // print: 无, 打印小票

struct CounterSettings
{
    // Lists (kNoChoice when the file holds no entry of the list).
    int title = kNoChoice;
    int MoneyBox = kNoChoice;
    int print = kNoChoice;
    int KMonitor = kNoChoice;
    int KMonitorPort = kNoChoice;
    QString MoneyBoxFile;          // absolute path of the drawer program, or empty
    int KCsetButtonWidth = 0;      // 0: the counter bill's own size
    int KCsetButtonHeight = 0;
    int KCsetPosIndex = 0;         // the station number
    int KCsetTypeHeight = 0;       // kept by no screen; read for the counter bill only
    std::array<int, frontdesk::kColourKeys> Panel = defaultColours();   // Panel1 at 0
    bool PrintBill = false;
    bool PrintChupin1 = false;
    bool PrintChupin2 = false;
    bool PrintChupin3 = false;
    bool bsSkinCheckRadioBox5 = false;
    bool bsSkinCheckRadioBox6 = false;
    bool bsSkinCheckRadioBox7 = false;
    bool bsSkinCheckRadioBox8 = false;
    bool bsSkinCheckRadioBox9 = false;
    bool bsSkinCheckRadioBox10 = false;
    bool CBLX = false;

    // The colours the dialog shows before anyone chose: the function keys as the login
    // station shows them on a station never set up, the other pairs light on black.
    static std::array<int, frontdesk::kColourKeys> defaultColours();
    friend bool operator==(const CounterSettings&, const CounterSettings&) = default;
};

// The switches in the order the dialog reads and writes them, with their captions.
struct CounterSwitch
{
    const char* key;
    const char* caption;
    bool CounterSettings::*field;
};
const std::array<CounterSwitch, 11>& counterSwitches();

// Reads the section. A key missing, or holding what the dialog cannot show (no number, a
// list index out of range, a size out of range), reads as the value the dialog shows for
// an empty section, so a fresh station opens its screens whole.
CounterSettings readCounterSettings();
// Writes every key the dialog owns, in the dialog's order and in one save. The values are
// checked first (lists in range or kNoChoice, sizes, the station number, colours, the
// drawer program an absolute path when one is set), so a refused value writes nothing.
// Throws core::UserError for a refused value and core::Error when the file cannot be
// written.
void writeCounterSettings(const CounterSettings& s);

// The dish buttons of the counter bill: a 0 in the file takes 92 by 88.
struct CounterButtonSize
{
    int width = 92;
    int height = 88;
    friend bool operator==(const CounterButtonSize&, const CounterButtonSize&) = default;
};
CounterButtonSize counterButtonSize(const CounterSettings& s);
// The table code and name of every counter bill of the station: "No." and its number.
QString counterTableCode(const CounterSettings& s);

} // namespace counter
