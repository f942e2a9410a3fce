/*
 * Loads, checks and saves one front desk station's settings, and turns them into what the screens
 * and devices use: a drawer opening, a display port, button sizes, colours. Reading is lenient and
 * writing is strict: readPosSettings replaces unusable numbers with defaults, while
 * writePosSettings refuses the whole set before anything reaches the file. Both walk the same
 * switch table and panel key names, so a key saved by one is found by the other. The list
 * functions supply the index ranges for both directions.
 */
#include "frontdesk/logic/PosSettings.h"

#include "core/logic/Errors.h"
#include "frontdesk/logic/StationDisplay.h"
#include "frontdesk/logic/Station.h"
#include "frontdesk/logic/StationDevices.h"
#include "platform/logic/CashDrawer.h"
#include "platform/logic/DevicePorts.h"
#include "platform/logic/ProgramFolder.h"
#include "tableservice/logic/CashBox.h"

#include <QDir>
#include <QFileInfo>

namespace frontdesk {

namespace {

// A decimal integer, or nothing (a missing key reads as its own name).
std::optional<int> numberOf(const QString& text)
{
    // The whole trimmed text must be a number: " 12 " gives 12, while "12a", an empty text or a
    // value too big for int gives nothing.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

int readNumber(const QString& section, const QString& key, int def, int min, int max)
{
    // An out-of-range number falls back to the default instead of being clamped: with a maximum of
    // 300, "301" reads as def, not as 300.
    const std::optional<int> v = numberOf(readStationText(section, key));
    return v && *v >= min && *v <= max ? *v : def;
}

// The key's text, empty when the key is missing (it reads as its own name).
QString readText(const QString& section, const QString& key)
{
    const QString v = readStationText(section, key);
    return v.compare(key, Qt::CaseInsensitive) == 0 ? QString() : v;
}

void checkIndex(const QString& caption, int value, const QStringList& choices)
{
    // The index is what gets stored, so one past the end is refused too: with four ports, 3 passes
    // and 4 throws.
    if (value < 0 || value >= choices.size())
        throw core::UserError(QStringLiteral("“%1”的选择不在列表中，请重新选择。").arg(caption));
}

void checkSize(const QString& caption, int value)
{
    // Going back through text lets typed sizes and sizes set in code share one range check and one
    // message.
    parseSettingNumber(caption, QString::number(value), 0, kSizeMax);
}

QString panelKey(int i)
{
    // Array index 0 is "Panel1" and index 11 is "Panel12". Reading and writing both build the name
    // here, so the offset by one stays in a single place.
    return QStringLiteral("Panel%1").arg(i + 1);
}

} // namespace

const QStringList& themeChoices()
{
    static const QStringList l{QStringLiteral("灰黑"), QStringLiteral("紫灰"), QStringLiteral("幕白"),
                               QStringLiteral("绿白"), QStringLiteral("灰白")};
    return l;
}

const QStringList& drawerChoices()
{
    // The positions are the stored MoneyBox values that openStationDrawer switches on: 1 is the
    // pulse and 2 must stay equal to kDrawerProgram. Reordering the list would change what
    // existing files mean.
    static const QStringList l{QStringLiteral("无"), QStringLiteral("有钱箱接打印机"), QStringLiteral("外部程序")};
    return l;
}

const QStringList& displayChoices()
{
    // Built once, on the first call, from the listed display models. KMonitor stores a position in
    // this list, so the order of the models is part of the file format.
    static const QStringList l = [] {
        QStringList names;
        for (const DisplayModel& m : mesaroDisplayModels().listed)
            names << m.name;
        return names;
    }();
    return l;
}

const QStringList& portChoices()
{
    // The position plus one is the COM number, which displayPortName relies on: index 2 is com3.
    static const QStringList l{QStringLiteral("com1"), QStringLiteral("com2"), QStringLiteral("com3"),
                               QStringLiteral("com4")};
    return l;
}

std::array<int, kColourKeys> PosSettings::defaultColours()
{
    std::array<int, kColourKeys> c{};
    // Even indexes are back colours and odd ones font colours, so Panel1 starts light grey and
    // Panel2 black.
    for (int i = 0; i < kColourKeys; ++i)
        c[i] = i % 2 == 0 ? 0xF0F0F0 : 0x000000;
    return c;
}

// Ties each key to its field through a member pointer, so the read and write loops need no code
// per switch. A new switch needs a row here, its field, and a larger array size here and in the
// header.
const std::array<SwitchKey, 7>& switchKeys()
{
    static const std::array<SwitchKey, 7> keys{{
        {"bChuPinMemo", "选出品显示品注", &PosSettings::bChuPinMemo},
        {"doubleOpenRoom", "双击自动开台", &PosSettings::doubleOpenRoom},
        {"RoomNo", "不需输入台卡号", &PosSettings::RoomNo},
        {"ChuPinPrice", "显示菜价", &PosSettings::ChuPinPrice},
        {"WMSale", "外卖销售", &PosSettings::WMSale},
        {"CBLX", "练习模式", &PosSettings::CBLX},
        {"bsSkinCheckRadioBox10", "只显出品品注", &PosSettings::bsSkinCheckRadioBox10},
    }};
    return keys;
}

PosSettings readPosSettings(const QString& section)
{
    PosSettings s;
    s.Area = readText(section, QStringLiteral("Area"));
    // The main window takes an empty title as skin 2, the list's second theme.
    const QString title = readText(section, QStringLiteral("title"));
    // A missing, empty or blank title gives index 1, and so does a text that is no number from 0
    // to 4.
    s.title = title.trimmed().isEmpty() ? 1 : readNumber(section, QStringLiteral("title"), 1, 0, 4);
    s.MoneyBox = readNumber(section, QStringLiteral("MoneyBox"), 0, 0, int(drawerChoices().size()) - 1);
    s.MoneyBoxFile = readText(section, QStringLiteral("MoneyBoxFile"));
    // The upper limits for the lists come from the lists themselves, so an index beyond the last
    // choice reads as 0.
    s.KMonitor = readNumber(section, QStringLiteral("KMonitor"), 0, 0, int(displayChoices().size()) - 1);
    s.KMonitorPort = readNumber(section, QStringLiteral("KMonitorPort"), 0, 0, int(portChoices().size()) - 1);
    s.ButtonWidth = readNumber(section, QStringLiteral("ButtonWidth"), 0, 0, kSizeMax);
    s.ButtonHeight = readNumber(section, QStringLiteral("ButtonHeight"), 0, 0, kSizeMax);
    s.TypeWidth = readNumber(section, QStringLiteral("TypeWidth"), 0, 0, kSizeMax);
    s.TypeHeight = readNumber(section, QStringLiteral("TypeHeight"), 0, 0, kSizeMax);
    const std::array<int, kColourKeys> defaults = PosSettings::defaultColours();
    for (int i = 0; i < kColourKeys; ++i) {
        // A system colour (negative) is a colour as good as an RGB one.
        const std::optional<int> v = numberOf(readStationText(section, panelKey(i)));
        // readNumber does not fit here because the valid values are not one range: 0 to 0xFFFFFF
        // plus certain negative values. Each panel falls back on its own.
        s.Panel[i] = v && isWindowsColour(*v) ? *v : defaults[i];
    }
    for (const SwitchKey& k : switchKeys())
        s.*(k.field) = readStationSwitch(section, QString::fromLatin1(k.key));
    return s;
}

void writePosSettings(const PosSettings& s, const QString& section)
{
    // All checks come before the first key is gathered, so a throw from any of them leaves the
    // file as it was.
    checkIndex(QStringLiteral("界面主题"), s.title, themeChoices());
    checkIndex(QStringLiteral("钱箱设置"), s.MoneyBox, drawerChoices());
    checkIndex(QStringLiteral("客显设置"), s.KMonitor, displayChoices());
    checkIndex(QStringLiteral("端口设置"), s.KMonitorPort, portChoices());
    checkSize(QStringLiteral("出品按钮宽度"), s.ButtonWidth);
    checkSize(QStringLiteral("出品按钮高度"), s.ButtonHeight);
    checkSize(QStringLiteral("类别按钮宽度"), s.TypeWidth);
    checkSize(QStringLiteral("下级类别宽度"), s.TypeHeight);
    for (int i = 0; i < kColourKeys; ++i)
        if (!isWindowsColour(s.Panel[i]))
            throw core::UserError(QStringLiteral("%1 不是一个颜色值。").arg(panelKey(i)));
    // Checked whatever MoneyBox says, so a relative path is refused even while the drawer program
    // is not the chosen way.
    if (!s.MoneyBoxFile.isEmpty() && !QFileInfo(s.MoneyBoxFile).isAbsolute())
        throw core::UserError(QStringLiteral("钱箱程序必须是完整的路径：%1").arg(s.MoneyBoxFile));

    // The pairs are only collected here; the file is touched once, by writeIniValues at the end.
    QList<std::pair<QString, QString>> keys;
    auto write = [&](const QString& key, const QString& value) { keys.append({key, value}); };
    write(QStringLiteral("Area"), s.Area);
    write(QStringLiteral("title"), QString::number(s.title));
    write(QStringLiteral("MoneyBox"), QString::number(s.MoneyBox));
    write(QStringLiteral("MoneyBoxFile"), s.MoneyBoxFile);
    write(QStringLiteral("KMonitor"), QString::number(s.KMonitor));
    write(QStringLiteral("KMonitorPort"), QString::number(s.KMonitorPort));
    write(QStringLiteral("ButtonWidth"), QString::number(s.ButtonWidth));
    write(QStringLiteral("ButtonHeight"), QString::number(s.ButtonHeight));
    write(QStringLiteral("TypeWidth"), QString::number(s.TypeWidth));
    write(QStringLiteral("TypeHeight"), QString::number(s.TypeHeight));
    for (int i = 0; i < kColourKeys; ++i)
        write(panelKey(i), QString::number(s.Panel[i]));
    // The switches must be saved as lower-case "true", the only text readStationSwitch takes as
    // on.
    for (const SwitchKey& k : switchKeys())
        write(QString::fromLatin1(k.key), s.*(k.field) ? QStringLiteral("true") : QStringLiteral("false"));
    writeIniValues(QString::fromLatin1(kStationFile), section, keys);
}

bool isWindowsColour(int value)
{
    return (value >= 0 && value <= 0xFFFFFF) || systemColourIndex(value) >= 0;
}

int systemColourIndex(int value)
{
    constexpr int kSystemColours = 31;   // COLOR_SCROLLBAR 0 .. COLOR_MENUBAR 30
    if (value >= 0)
        return -1;
    // Works on the unsigned bits: 0x80000005 and 0xFF000005 both give index 5. -1 is 0xFFFFFFFF,
    // whose middle bytes are not zero, so it is no colour; 0x8000001F gives 31, one past the last
    // index, and is refused.
    const quint32 v = quint32(value);
    const quint32 high = v & 0xFF000000u;
    // Both forms of the system colour bit are found in station files.
    if ((high != 0x80000000u && high != 0xFF000000u) || (v & 0x00FFFF00u) != 0)
        return -1;
    const int index = int(v & 0xFFu);
    return index < kSystemColours ? index : -1;
}

int parseSettingNumber(const QString& caption, const QString& text, int min, int max)
{
    // Two separate messages: "abc" is reported as no integer, quoting the typed text, while 301
    // against a maximum of 300 is reported as out of range.
    const std::optional<int> v = numberOf(text);
    if (!v)
        throw core::UserError(QStringLiteral("“%1”必须填写整数（%2 到 %3），现在是“%4”。")
                                  .arg(caption).arg(min).arg(max).arg(text));
    if (*v < min || *v > max)
        throw core::UserError(QStringLiteral("“%1”必须在 %2 到 %3 之间，现在是 %4。")
                                  .arg(caption).arg(min).arg(max).arg(*v));
    return *v;
}

QString drawerProgramPath(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return QString();
    const QFileInfo fi(t);
    // Cleaning also resolves "..": "tools/../open.exe" becomes open.exe in the program folder.
    // Whether the file exists is not checked here.
    return QDir::cleanPath(fi.isAbsolute() ? t : QDir(platform::programDir()).absoluteFilePath(t));
}

void openStationDrawer(const PosSettings& s)
{
    switch (s.MoneyBox) {
    case 1: {
        // The port is opened first, and the device name it returns is where the pulse goes. Any
        // result other than Opened becomes a notice.
        const QString device = OpenDataPort(QString::fromLatin1(platform::kPrinterPort));
        if (platform::kickDrawer(device, stationDrawerPulse()) != platform::DrawerResult::Opened)
            throw DeviceNotice(QStringLiteral("无法数据"));
        return;
    }
    case kDrawerProgram:
        // With no program set there is nothing to run, and the call returns quietly instead of
        // raising an error.
        if (s.MoneyBoxFile.trimmed().isEmpty())
            return;
        // A bare name would be looked up on PATH: the station runs the file it was given.
        if (!QFileInfo(s.MoneyBoxFile.trimmed()).isAbsolute())
            throw core::UserError(QStringLiteral("钱箱程序必须是完整的路径：%1，请在参数设置中重新选择。")
                                      .arg(s.MoneyBoxFile));
        tableservice::OpenCashDrawer(tableservice::DrawerWay::Program, s.MoneyBoxFile, QString());
        return;
    default:
        return;
    }
}

QString displayPortName(const QString& section, bool emptyIsFirstPort)
{
    // Read raw rather than through readPosSettings, which turns a missing or bad value into 0 and
    // would make it look like COM1. Here "2" gives COM3, while "4" or a missing key gives an empty
    // name.
    const QString text = readStationText(section, QStringLiteral("KMonitorPort"));
    if (emptyIsFirstPort && text.trimmed().isEmpty())
        return QStringLiteral("COM1");
    const std::optional<int> port = numberOf(text);
    if (!port || *port < 0 || *port >= int(portChoices().size()))
        return QString();
    return QStringLiteral("COM%1").arg(*port + 1);
}

QString displayModelCode(const QString& section)
{
    // Passes through the range check of readPosSettings, so a number outside the model list comes
    // out as "0".
    return QString::number(readPosSettings(section).KMonitor);
}

StationSizes stationSizesOf(const PosSettings& s)
{
    StationSizes z;
    // Each size falls back separately: a ButtonWidth of 120 with the rest 0 gives 120, 92, 93 and
    // 92.
    auto pick = [](int v, int def) { return v > 0 ? v : def; };
    z.buttonWidth = pick(s.ButtonWidth, 93);
    z.buttonHeight = pick(s.ButtonHeight, 92);
    z.typeWidth = pick(s.TypeWidth, 93);
    z.typeHeight = pick(s.TypeHeight, 92);
    return z;
}

TouchBoardSettings readTouchBoardSettings(const QString& section)
{
    const PosSettings s = readPosSettings(section);
    TouchBoardSettings b;
    b.area = s.Area.trimmed();
    b.sizes = stationSizesOf(s);
    // The divider's key is not part of PosSettings, so it is read on its own. Missing,
    // non-numeric, zero or negative values leave boardWidth unset, and the caller can tell that no
    // width was kept.
    const std::optional<int> w = numberOf(readStationText(section, QStringLiteral("bsSkinSplitter1")));
    if (w && *w > 0)
        b.boardWidth = *w;
    b.takeout = s.WMSale;
    return b;
}

void storeBoardWidth(int width, const QString& section)
{
    // Saved alone, outside writePosSettings, whose key list does not include it. The width is not
    // checked here; readTouchBoardSettings ignores anything not above 0.
    WriteIniValue(QString::fromLatin1(kStationFile), section, QStringLiteral("bsSkinSplitter1"),
                  QString::number(width));
}

} // namespace frontdesk
