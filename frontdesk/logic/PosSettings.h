// Mesaro's station settings, section "set" of "PosSet": the keys, their defaults, the checks of typed values, and the board's sizes taken from them.
#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace frontdesk {

// Mesaro's section of "PosSet".
inline constexpr char kPosSetSection[] = "set";

// The choices of the dialog's lists, in the order whose index the keys keep.
const QStringList& themeChoices();     // title: 灰黑 紫灰 幕白 绿白 灰白
const QStringList& drawerChoices();    // MoneyBox: 无, 有钱箱接打印机, 外部程序
const QStringList& displayChoices();   // KMonitor: 无 .. 中崎LCD系列
const QStringList& portChoices();      // KMonitorPort: com1 .. com4

inline constexpr int kDrawerProgram = 2;     // MoneyBox "外部程序"
inline constexpr int kColourKeys = 12;       // Panel1 .. Panel12
inline constexpr int kSizeMax = 300;         // the size fields run from 0 to 300

// What the settings dialog writes. Numbers the file holds in a form the dialog cannot show
// (a station never set up, a hand-edited file) read as the defaults here.
struct PosSettings
{
    QString Area;                // a table type name, empty: every table
    int title = 1;               // the theme list's index; an empty key is skin 2, index 1
    int MoneyBox = 0;
    QString MoneyBoxFile;        // absolute path of the drawer program
    int KMonitor = 0;
    int KMonitorPort = 0;
    int ButtonWidth = 0;         // 0: the screens take their own size (StationSizes)
    int ButtonHeight = 0;
    int TypeWidth = 0;
    int TypeHeight = 0;
    std::array<int, kColourKeys> Panel = defaultColours();   // Panel1 at 0; Windows colours
    bool bChuPinMemo = false;
    bool doubleOpenRoom = false;
    bool RoomNo = false;
    bool ChuPinPrice = false;
    bool WMSale = false;
    bool CBLX = false;
    bool bsSkinCheckRadioBox10 = false;

    // Back colours light, font colours black: the keys stay readable before anyone chose.
    static std::array<int, kColourKeys> defaultColours();
    friend bool operator==(const PosSettings&, const PosSettings&) = default;
};

// The names of the seven switches in the order of the page "其它设置", with their captions.
struct SwitchKey
{
    const char* key;
    const char* caption;
    bool PosSettings::*field;
};
const std::array<SwitchKey, 7>& switchKeys();

// Reads the section; a missing key takes its default (a switch is off).
PosSettings readPosSettings(const QString& section = QString::fromLatin1(kPosSetSection));
// Writes every key the dialog owns, in the dialog's order and in one save. The values are
// checked first (lists in range, sizes 0 .. 300, the drawer program an absolute path when
// one is set), so a refused value writes nothing. Throws core::UserError for a refused
// value and core::Error when the file cannot be written.
void writePosSettings(const PosSettings& s,
                      const QString& section = QString::fromLatin1(kPosSetSection));

// A Windows colour as the station sections keep it: 0x00BBGGRR, or a system colour
// (negative: the system colour bit and the colour's index, 0 to 30).
bool isWindowsColour(int value);
// The system colour's index (COLOR_WINDOW 5, COLOR_BTNFACE 15...) of a negative colour
// value; -1 for an ordinary colour or a value that is no colour.
int systemColourIndex(int value);

// A number typed into a field captioned `caption`: a decimal integer from `min` to `max`
// (spaces around it allowed); anything else is refused with a message naming the field.
int parseSettingNumber(const QString& caption, const QString& text, int min, int max);

// The drawer program as stored: empty stays empty, a relative path is taken from the
// program folder, and the path is cleaned, so the program that runs never depends on the
// current folder or a search path.
QString drawerProgramPath(const QString& typed);

// Opens the station's cash drawer as MoneyBox says: 1 the pulse that the marker files
// choose, to the receipt printer "LPT1" (the machine setting DrawerDevice); 2 the drawer
// program by its absolute path, with no arguments and without a shell; anything else
// nothing. A printer port that does not open is refused with DeviceNotice
// "无法打开数据端口:LPT1", a pulse that does not go out with DeviceNotice "无法数据"; a
// program stored without an absolute path is refused rather than looked up.
void openStationDrawer(const PosSettings& s);

// The port of the customer display: "COM1" .. "COM4" for KMonitorPort "0" .. "3"; empty
// when the key is missing or holds anything else. With `emptyIsFirstPort` (the counter) a
// key that is there but empty is "COM1".
QString displayPortName(const QString& section = QString::fromLatin1(kPosSetSection), bool emptyIsFirstPort = false);
// The display model code as the settings hold it: a station with no PosSet.ini or no
// KMonitor has "0".
QString displayModelCode(const QString& section = QString::fromLatin1(kPosSetSection));

// The button sizes the touch board leaves in the shared routines object for the ordering
// and sold-out screens; a 0 in the file takes the screens' own size.
struct StationSizes
{
    int buttonWidth = 93;
    int buttonHeight = 92;
    int typeWidth = 93;
    int typeHeight = 92;
    friend bool operator==(const StationSizes&, const StationSizes&) = default;
};
StationSizes stationSizesOf(const PosSettings& s);

// What the touch board reads of the section at its show.
struct TouchBoardSettings
{
    QString area;                    // Area
    StationSizes sizes;
    std::optional<int> boardWidth;   // bsSkinSplitter1, when it holds a width
    bool takeout = false;            // WMSale
};
TouchBoardSettings readTouchBoardSettings(const QString& section = QString::fromLatin1(kPosSetSection));
// Keeps the board pane's width when its divider moved.
void storeBoardWidth(int width, const QString& section = QString::fromLatin1(kPosSetSection));

} // namespace frontdesk
