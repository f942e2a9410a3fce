#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include "core/logic/Operator.h"
#include "core/logic/ProgramKind.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

namespace core {

QString programName(ProgramKind kind);          // "Corvane", "Mesaro", "Quillet"
QString errorLogSection(ProgramKind kind);      // "CorvaneALog", "MesaroLog", "QuilletLog"

// The system options of the one S_Option row, and what is derived from them when loaded.
struct SysOption
{
    QString CompanyName, CompanyAddr, CompanyTel, CompanyFax, CompanyPostCode, CompanyFMan,
        CompanyCardNo, CompanyBank, CompanyBankNo, CompanyBankAddr, CompanyRemark;
    QString moLin;
    int moLinMode = 0;     // the RoundingMode of moLin
    QString imgFile = QStringLiteral("img");   // picture folder
    int DotNum = 0;
    int DoubleColor = 0, FooterColor = 0, RowHeight = 0, FixColor = 0;
    int disFAAut_ID = 0, XFAut_ID = 0;
    int refreshTime = 0, TicketNum = 0;
    bool isMulitGoods = false, isShenHePrint = false, isClearRoom = false, isBillMan = false,
         isCFPrint = false;
    bool isLog = false;
    bool isPreview = false, ShowIcon = false, MultChuPin = false, ReCardNo = false,
         PosMoney = false, PosPY = false, GathLW = false, JYDiscount = false;
    int RoomTime = 0, Skin = 0;
    int RoomMinuter = 0;
    bool MangerMIMA = false, TCMangerMIRemark = false, readCarLogin = false;
    QString TCWay;
    Money orderHour;            // hours before a reservation at which its table is reserved
    Money orderOverMinuter;     // minutes after which an unarrived reservation is voided
    QDateTime BeginDate, EndDate;   // the current accounting month
    QString OpenBox, BoxFile;
    QString empCardPWD, vipCardPwd;  // card keys, held opened
    QString loginmode, PLoginmode;
    int DLRefreshTime = 0, CBRefreshTime = 0;
    int buttonWidth = 0, buttonHeight = 0;
    bool TCReadCard = false, isTCYC = false, ZFZHCB = false, BFTDL = false, ZDTDL = false;
    Money itVerson;
    QString L_ID, L_Name;
    bool GathClass = false, GathMD = false;
    bool isGoods = true, isStock = true, isCuXiao = true;
    QString DServer, DUser, DPwd, DPort;   // chain card server (branch only)
    bool isChain = false;                  // member cards kept on the chain card server
};

// The one shared routines object of a program. Screens reach it through golPub(); logic
// takes what it needs as arguments, so tests build their own object.
class TZuzOvoPublic
{
public:
    explicit TZuzOvoPublic(ProgramKind kind = ProgramKind::Corvane);

    ProgramKind programKind() const { return m_kind; }
    bool isBackOffice() const { return m_kind == ProgramKind::Corvane; }

    // The business connection (held by the data module). Throws when none is set.
    Db& db() const;
    bool hasDb() const { return m_db != nullptr; }
    void setDb(Db* db) { m_db = db; }

    // Loads the options, rolls the accounting month and seeds the default consumption type
    // and discount scheme. `today` is the workstation's date.
    void LoadSysOption();
    void LoadSysOption(const QDate& today);

    // key of section of "<program folder>/<FileName>.ini"; the key's own name when missing,
    // so a missing switch never reads "true". An empty section gives "没有对应ID值".
    QString ReadIniValue(const QString& FileName, const QString& Section, const QString& Key) const;
    // The same on a full file name; a missing key (or one holding its own name) is written
    // back as Key = Key, so the file shows which switches exist.
    QString IniRead(const QString& FileName, const QString& Section, const QString& Key) const;
    // Writes Key = Value only when the key is missing or empty.
    void IniWriteDefault(const QString& FileName, const QString& Section, const QString& Key,
                         const QString& Value) const;

    SysOption option;
    Operator currentOperator;

    QString programDir;         // without a trailing separator
    QString dbName;             // "KaloDB101"/"KaloDBSample" on a single machine, empty on a server
    int verNo = 0;              // edition number (3 in the back office)
    int currentTag = 0;         // function tag of the screen being opened
    bool isInit = false;        // initialisation mode
    bool isNet = false;         // marker "net"
    bool isSample = false;      // marker "sample"
    bool isMaster = true;       // head office; the back office never clears it
    int openShift = 0;          // Aut_ID of the operator's open shift, 0 none
    bool orderScanRunning = false;
    QString cardServerAddress;
    QString dateQuote;
    QString functionFilter;
    std::function<void(int)> mealPeriodMenuHandler;

private:
    ProgramKind m_kind;
    Db* m_db = nullptr;
};

// The program's one object, set by its main window.
TZuzOvoPublic& golPub();
bool hasGolPub();
void setGolPub(TZuzOvoPublic* pub);

} // namespace core
