/*
 * Loads the counter's station settings from one section of the station file into a
 * CounterSettings, and checks and writes them back. Reading is lenient, since a value that doesn't
 * fit falls back to a default; writing is strict and throws on the first value out of bounds,
 * before the file is touched. Both directions take key names, list entries and limits from the
 * same helpers, so a change to a list or to the switch table reaches both. The last two functions
 * derive the counter bill's button size and table code from settings already read.
 */
#include "counter/logic/CounterSettings.h"

#include "core/logic/Errors.h"
#include "frontdesk/logic/Station.h"

#include <QFileInfo>
#include <optional>

namespace counter {

namespace {

// Built once at first use, so the reference handed out stays valid for later calls.
const QString& section()
{
    static const QString s = QString::fromLatin1(kCounterSection);
    return s;
}

// Keeps "no number" apart from a real 0: " 12 " gives 12, while empty text, "12px" or a number too
// large for int gives nullopt. Base 10 is fixed, so "0x10" is no number either.
std::optional<int> numberOf(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Out of range means the default, not the nearest bound: with 0 to 100 and default 0, a stored 101
// reads as 0, not 100.
int readNumber(const QString& key, int def, int min, int max)
{
    const std::optional<int> v = numberOf(frontdesk::readStationText(section(), key));
    return v && *v >= min && *v <= max ? *v : def;
}

// A list's index; anything that names no entry is no choice, as the dialog shows it.
int readChoice(const QString& key, const QStringList& choices)
{
    // The upper bound follows the list: with two entries 0 and 1 pass, and 2 reads as kNoChoice.
    // An empty list gives the range 0 to -1, which no value meets.
    return readNumber(key, kNoChoice, 0, int(choices.size()) - 1);
}

// A value that merely repeats its own key, in upper or lower case, counts as empty: "moneyboxfile"
// under MoneyBoxFile reads as no path.
QString readText(const QString& key)
{
    const QString v = frontdesk::readStationText(section(), key);
    return v.compare(key, Qt::CaseInsensitive) == 0 ? QString() : v;
}

// Refuses what readChoice would silently turn into kNoChoice; the caption tells the user which
// list to choose from again.
void checkChoice(const QString& caption, int value, const QStringList& choices)
{
    if (value != kNoChoice && (value < 0 || value >= choices.size()))
        throw core::UserError(QStringLiteral("“%1”的选择不在列表中，请重新选择。").arg(caption));
}

// Index 0 is Panel1 and index 2 is Panel3; reading, writing and the colour error all name the keys
// through here.
QString panelKey(int i)
{
    return QStringLiteral("Panel%1").arg(i + 1);
}

} // namespace

const QStringList& counterDisplayChoices()
{
    // The position is what the file stores, so inserting or reordering entries would give saved
    // stations another display; new ones belong at the end.
    static const QStringList l{QStringLiteral("无"), QStringLiteral("DIY-PDLED8"), QStringLiteral("DIY-PDVFD8CV"),
                               QStringLiteral("隆宝IC-851A"), QStringLiteral("隆宝IC-851B"),
                               QStringLiteral("中崎ZQ-8DL系列"), QStringLiteral("唯拓VFD210C"),
                               QStringLiteral("唯拓VFD210E"), QStringLiteral("唯拓VFD8CV"),
                               QStringLiteral("中崎LCD系列")};
    return l;
}

const QStringList& receiptChoices()
{
    static const QStringList l{QStringLiteral("无"), QStringLiteral("打印小票")};
    return l;
}

std::array<int, frontdesk::kColourKeys> CounterSettings::defaultColours()
{
    // Panel1/Panel2 are what the login station shows on a station never set up (it reads
    // them through the front desks' reader), so both screens agree before anyone chose.
    std::array<int, frontdesk::kColourKeys> c = frontdesk::PosSettings::defaultColours();
    // Values hold blue in the high byte and red in the low one: 0xE6D8AD is red AD, green D8, blue
    // E6. Index 2 is Panel3; entries not set here keep the front desk's defaults.
    c[2] = 0xE6D8AD;   // dishes: light blue
    c[4] = 0xAAE8EE;   // categories: pale gold
    c[6] = 0xC1FFC1;   // set meals: pale green
    c[8] = 0xCBC0FF;   // order keys: pink
    c[10] = 0xD3D3D3;  // other keys: light grey
    return c;
}

// One table drives both reading and writing through member pointers, so a new switch needs its
// field, a row here and the array size raised in both declarations. The key is the name in the
// file: renaming it would orphan the values already saved.
const std::array<CounterSwitch, 11>& counterSwitches()
{
    static const std::array<CounterSwitch, 11> keys{{
        {"PrintBill", "按出品打印", &CounterSettings::PrintBill},
        {"PrintChupin1", "打印机一", &CounterSettings::PrintChupin1},
        {"PrintChupin2", "打印机二", &CounterSettings::PrintChupin2},
        {"PrintChupin3", "打印机三", &CounterSettings::PrintChupin3},
        {"bsSkinCheckRadioBox5", "显示出品备注", &CounterSettings::bsSkinCheckRadioBox5},
        {"bsSkinCheckRadioBox6", "按出品数量打印", &CounterSettings::bsSkinCheckRadioBox6},
        {"bsSkinCheckRadioBox7", "显示广告屏", &CounterSettings::bsSkinCheckRadioBox7},
        {"bsSkinCheckRadioBox8", "只显示快餐出品", &CounterSettings::bsSkinCheckRadioBox8},
        {"bsSkinCheckRadioBox9", "显示菜价", &CounterSettings::bsSkinCheckRadioBox9},
        {"bsSkinCheckRadioBox10", "只显出品品注", &CounterSettings::bsSkinCheckRadioBox10},
        {"CBLX", "练习模式", &CounterSettings::CBLX},
    }};
    return keys;
}

CounterSettings readCounterSettings()
{
    CounterSettings s;
    s.title = readChoice(QStringLiteral("title"), frontdesk::themeChoices());
    s.MoneyBox = readChoice(QStringLiteral("MoneyBox"), frontdesk::drawerChoices());
    s.print = readChoice(QStringLiteral("print"), receiptChoices());
    s.KMonitor = readChoice(QStringLiteral("KMonitor"), counterDisplayChoices());
    s.KMonitorPort = readChoice(QStringLiteral("KMonitorPort"), frontdesk::portChoices());
    s.MoneyBoxFile = readText(QStringLiteral("MoneyBoxFile"));
    const std::array<int, frontdesk::kColourKeys> defaults = CounterSettings::defaultColours();
    for (int i = 0; i < frontdesk::kColourKeys; ++i) {
        const std::optional<int> v = numberOf(frontdesk::readStationText(section(), panelKey(i)));
        // Each colour falls back alone, so one bad entry leaves the others as stored.
        s.Panel[i] = v && frontdesk::isWindowsColour(*v) ? *v : defaults[i];
    }
    s.KCsetButtonWidth = readNumber(QStringLiteral("KCsetButtonWidth"), 0, 0, frontdesk::kSizeMax);
    s.KCsetButtonHeight = readNumber(QStringLiteral("KCsetButtonHeight"), 0, 0, frontdesk::kSizeMax);
    s.KCsetPosIndex = readNumber(QStringLiteral("KCsetPosIndex"), 0, 0, kPosIndexMax);
    // Read only: writeCounterSettings neither checks nor writes this key.
    s.KCsetTypeHeight = readNumber(QStringLiteral("KCsetTypeHeight"), 0, 0, frontdesk::kSizeMax);
    for (const CounterSwitch& k : counterSwitches())
        s.*(k.field) = frontdesk::readStationSwitch(section(), QString::fromLatin1(k.key));
    return s;
}

void writeCounterSettings(const CounterSettings& s)
{
    checkChoice(QStringLiteral("界面主题"), s.title, frontdesk::themeChoices());
    checkChoice(QStringLiteral("钱箱设置"), s.MoneyBox, frontdesk::drawerChoices());
    checkChoice(QStringLiteral("打印小票"), s.print, receiptChoices());
    checkChoice(QStringLiteral("客显设置"), s.KMonitor, counterDisplayChoices());
    checkChoice(QStringLiteral("端口设置"), s.KMonitorPort, frontdesk::portChoices());
    // The results are dropped; these calls are made only for the range check, which throws with
    // the caption given.
    frontdesk::parseSettingNumber(QStringLiteral("出品按钮宽"), QString::number(s.KCsetButtonWidth), 0, frontdesk::kSizeMax);
    frontdesk::parseSettingNumber(QStringLiteral("出品按钮高"), QString::number(s.KCsetButtonHeight), 0, frontdesk::kSizeMax);
    frontdesk::parseSettingNumber(QStringLiteral("本机号"), QString::number(s.KCsetPosIndex), 0, kPosIndexMax);
    for (int i = 0; i < frontdesk::kColourKeys; ++i)
        if (!frontdesk::isWindowsColour(s.Panel[i]))
            throw core::UserError(QStringLiteral("%1 不是一个颜色值。").arg(panelKey(i)));
    // Looks at the form of the path only; whether the program exists isn't asked. An empty path
    // means none is set and passes.
    if (!s.MoneyBoxFile.isEmpty() && !QFileInfo(s.MoneyBoxFile).isAbsolute())
        throw core::UserError(QStringLiteral("钱箱程序必须是完整的路径：%1").arg(s.MoneyBoxFile));

    // Pairs are only collected here, in the order of the calls, and reach the file in the single
    // writeIniValues call at the end.
    QList<std::pair<QString, QString>> keys;
    auto write = [&](const QString& key, const QString& value) { keys.append({key, value}); };
    // No choice is written as -1, which readChoice finds below its range and turns back into
    // kNoChoice, so it survives the round trip.
    write(QStringLiteral("title"), QString::number(s.title));
    write(QStringLiteral("MoneyBox"), QString::number(s.MoneyBox));
    write(QStringLiteral("print"), QString::number(s.print));
    write(QStringLiteral("KMonitor"), QString::number(s.KMonitor));
    write(QStringLiteral("KMonitorPort"), QString::number(s.KMonitorPort));
    write(QStringLiteral("MoneyBoxFile"), s.MoneyBoxFile);
    write(QStringLiteral("KCsetButtonWidth"), QString::number(s.KCsetButtonWidth));
    write(QStringLiteral("KCsetButtonHeight"), QString::number(s.KCsetButtonHeight));
    write(QStringLiteral("KCsetPosIndex"), QString::number(s.KCsetPosIndex));
    for (int i = 0; i < frontdesk::kColourKeys; ++i)
        write(panelKey(i), QString::number(s.Panel[i]));
    for (const CounterSwitch& k : counterSwitches())
        write(QString::fromLatin1(k.key), s.*(k.field) ? QStringLiteral("true") : QStringLiteral("false"));
    frontdesk::writeIniValues(QString::fromLatin1(frontdesk::kStationFile), section(), keys);
}

// Each side falls back by itself: width 120 with height 0 gives 120 by 88.
CounterButtonSize counterButtonSize(const CounterSettings& s)
{
    CounterButtonSize size;
    if (s.KCsetButtonWidth > 0)
        size.width = s.KCsetButtonWidth;
    if (s.KCsetButtonHeight > 0)
        size.height = s.KCsetButtonHeight;
    return size;
}

QString counterTableCode(const CounterSettings& s)
{
    // The number isn't padded: 7 gives "No.7", and a station without one gives "No.0".
    return QStringLiteral("No.") + QString::number(s.KCsetPosIndex);
}

} // namespace counter
