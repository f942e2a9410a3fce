/*
 * Holds what both front desk programs share at start-up: the values that tell them apart, access
 * to the station's ini file, skin choice, the database connection and the step after a login.
 * Readers of the station file go through readStationText, where a missing key comes back as its
 * own name, so callers must tell that text from a real value. Writers build the path in the
 * program folder and turn a failed save into an exception. connectStation prepares the catalog,
 * and completeLogin then records the operator and may load the open shift.
 */
#include "frontdesk/logic/Station.h"

#include "core/logic/Errors.h"
#include "core/logic/ProgramIni.h"
#include "core/logic/Shifts.h"
#include "frontdesk/logic/PosSettings.h"
#include "platform/logic/IniFile.h"
#include "platform/logic/ProgramFolder.h"

namespace frontdesk {

StationParams StationParams::mesaro()
{
    StationParams p;
    p.program = core::ProgramKind::Mesaro;
    p.mutexName = QStringLiteral("Mesaro");
    p.windowClass = QStringLiteral("TFrmMainPOS");
    p.section = QStringLiteral("set");
    p.mainPicture = QStringLiteral("Pos/Main.jpg");
    p.pictureFirst = false;
    p.coloursFirst = true;
    p.advertWindow = false;
    p.trainingSuffix = QStringLiteral("--[学习帐套]");
    // Derived from p.program, so the program must be set before this line.
    p.errorLogSection = core::errorLogSection(p.program);
    p.dateCheckOnConnect = false;
    p.loginScreen = kTouchBoardScreen;
    p.loginScreenName = QStringLiteral("台位图");
    p.passwordLoginMarksOpen = true;
    p.loginPicture = QStringLiteral("Pos/login.jpg");
    p.loginDialogLoadsShift = true;
    return p;
}

StationParams StationParams::quillet()
{
    StationParams p;
    p.program = core::ProgramKind::Quillet;
    p.mutexName = QStringLiteral("Quillet");
    p.windowClass = QStringLiteral("TFrmMainKC");
    p.section = QStringLiteral("KCset");
    p.mainPicture = QStringLiteral("KPOS/main.jpg");
    p.pictureFirst = true;
    p.coloursFirst = false;
    p.advertWindow = true;
    p.trainingSuffix = QStringLiteral("-[学习帐套]");
    // As in mesaro(), this needs p.program to be set already.
    p.errorLogSection = core::errorLogSection(p.program);
    p.dateCheckOnConnect = true;
    p.loginScreen = kCounterBillScreen;
    p.loginScreenName = QStringLiteral("快餐收银单");
    p.passwordLoginMarksOpen = false;
    p.loginPicture = QStringLiteral("KPos/login.jpg");
    p.loginDialogLoadsShift = false;
    return p;
}

StationParams StationParams::forProgram(core::ProgramKind program)
{
    // Any kind other than Quillet gets Mesaro's values.
    return program == core::ProgramKind::Quillet ? quillet() : mesaro();
}

QString readStationText(const QString& section, const QString& key)
{
    return core::ReadIniValue(QString::fromLatin1(kStationFile), section, key);
}

bool readStationSwitch(const QString& section, const QString& key)
{
    // An exact comparison: "True", "1" or " true" are off, and so is a missing key, which reads as
    // its own name.
    return readStationText(section, key) == QLatin1String("true");
}

// Strict counterpart of the lenient reading in readPosSettings: a missing, empty or non-decimal
// value throws instead of taking a default.
int readStationNumber(const QString& section, const QString& key)
{
    const QString text = readStationText(section, key);
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    // The three texts go into one arg call, which fills them in a single pass, so a "%2" inside
    // the stored value is shown as it is and not replaced.
    if (!ok)
        throw core::Error(QStringLiteral("站点设置 PosSet [%2] %3 的值“%1”不是整数")
                              .arg(text, section, key));
    return v;
}

StationColours readStationColours(const QString& section)
{
    const PosSettings s = readPosSettings(section);
    // By now the panels in s have had bad values replaced by defaults, so they cannot show whether
    // the station was set up. The raw keys are read again for that, and both must hold a value
    // from 0 to 0xFFFFFF.
    auto holds = [&](const char* key) {
        bool ok = false;
        const int v = readStationText(section, QString::fromLatin1(key)).trimmed().toInt(&ok, 10);
        return ok && v >= 0 && v <= 0xFFFFFF;
    };
    return {s.Panel[0], s.Panel[1], holds("panel1") && holds("panel2")};
}

QString stationSetupHint()
{
    return QStringLiteral("本站点还没有设置，正按默认设置使用。请按“参数设置”并以管理员登陆来设置本站点"
                          "（设置保存在程序目录的 %1.ini）。")
        .arg(QString::fromLatin1(kStationFile));
}

void WriteIniValue(const QString& FileName, const QString& Section, const QString& Key,
                   const QString& Value)
{
    // FileName comes without its extension: "PosSet" becomes PosSet.ini in the program folder,
    // whatever the current folder is.
    platform::IniFile ini(platform::programPath(FileName + QStringLiteral(".ini")));
    if (!ini.writeString(Section, Key, Value))
        throw core::Error(QStringLiteral("%1.ini: %2").arg(FileName, ini.errorString()));
}

void writeIniValues(const QString& FileName, const QString& Section,
                    const QList<std::pair<QString, QString>>& KeysAndValues)
{
    platform::IniFile ini(platform::programPath(FileName + QStringLiteral(".ini")));
    // The pairs go down in one writeStrings call; looping over WriteIniValue would save key by key
    // and could stop halfway.
    if (!ini.writeStrings(Section, KeysAndValues))
        throw core::Error(QStringLiteral("%1.ini: %2").arg(FileName, ini.errorString()));
}

int skinOfTitle(const QString& title)
{
    if (title.isEmpty())
        return 2;
    static const QStringList known = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                      QStringLiteral("3"), QStringLiteral("4")};
    // Matches the exact text without trimming: "3" gives skin 4, while " 3" or "5" gives 0. The
    // list position plus one is the skin.
    const int i = int(known.indexOf(title));
    return i < 0 ? 0 : i + 1;
}

int nextSkin(int current)
{
    // 5 goes on to 1, and 0, the designed skin, enters the cycle at 1.
    const int next = current + 1;
    return next >= 6 ? 1 : next;
}

StationMarkers readStationMarkers()
{
    // A snapshot of the moment of the call. connectStation looks up the "net" marker again by
    // itself and does not use this result.
    StationMarkers m;
    m.net = platform::markerExists(QStringLiteral("net"));
    m.master = platform::markerExists(QStringLiteral("Master"));
    m.noCard = platform::markerExists(QStringLiteral("noCard"));
    m.sample = platform::markerExists(QStringLiteral("sample"));
    m.corvane = platform::programFileExists(QStringLiteral("Corvane.exe"));
    m.kitchenPrinter = platform::programFileExists(QString::fromLatin1(kKitchenPrinterProgram));
    return m;
}

bool connectStation(core::TDM& dm, bool practice, bool checkDate, const QDate& today)
{
    // Set before ConnectDatabase on both paths, since it picks the catalog to be opened.
    dm.trainingCatalog = practice;
    const bool net = platform::markerExists(QStringLiteral("net"));
    // A single machine returns or throws inside this block, so checkDate has no effect there. On a
    // network station an error from ConnectDatabase passes on unchanged.
    if (!net) {
        try {
            return dm.ConnectDatabase();
        } catch (const core::UserError& e) {
            // The driver's reason stays in the message: it is what the site has to repair.
            throw core::UserError(QStringLiteral("无法连接数据库，请向启动软件后台或服务器！\n%1")
                                      .arg(e.text()));
        }
    }
    if (!dm.ConnectDatabase())
        return false;
    // Needs the open connection, because the date is asked from the server. The connection is
    // dropped before the throw, so a refused station is not left connected.
    if (checkDate && dm.DBCon->serverNow().date() != today) {
        dm.DBCon.reset();
        throw core::UserError(QStringLiteral("此机时间日期与服务器不统一，不可以运行！"));
    }
    return true;
}

bool completeLogin(core::TZuzOvoPublic& pub, const core::LoginOutcome& outcome, bool loadShift)
{
    // With nobody identified, the previous currentOperator stays untouched.
    if (outcome.status == core::LoginStatus::NoMatch
        || outcome.status == core::LoginStatus::FingerNotMatched)
        return false;
    // Stored before the ok() test, so an operator who was found but may not go on is still
    // recorded, though no shift is loaded.
    pub.currentOperator = outcome.op;
    if (!outcome.ok())
        return false;
    // Must follow the assignment above: LoadOpenShift gets only pub, so the operator has to be in
    // it by then.
    if (loadShift)
        core::LoadOpenShift(pub);
    return true;
}

} // namespace frontdesk
