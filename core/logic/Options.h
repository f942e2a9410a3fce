// The system options of the one S_Option row, grouped by what they serve, and their loading.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include "core/logic/ProgramKind.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace core {

// The restaurant's own texts (print variables).
struct CompanyOptions
{
    QString CompanyName, CompanyAddr, CompanyTel, CompanyFax, CompanyPostCode, CompanyFMan,
        CompanyCardNo, CompanyBank, CompanyBankNo, CompanyBankAddr, CompanyRemark;
};

// How bill totals are rounded and money is shown.
struct RoundingOptions
{
    QString moLin;
    int moLinMode = 0;     // the RoundingMode of moLin
    int DotNum = 0;
};

// Every colour of the options and station settings is a Windows colour value, 0x00BBGGRR
// (red in the low byte), written and read in that one form.
inline int windowsColorValue(int red, int green, int blue)
{
    return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

// The look of lists and screens.
struct DisplayOptions
{
    QString imgFile = QStringLiteral("img");   // picture folder
    int DoubleColor = 0, FooterColor = 0, RowHeight = 0, FixColor = 0;   // Windows colour values
    int Skin = 0;
    bool isPreview = false, ShowIcon = false;
};

// The table board, room time, reservations and the kitchen-side boards.
struct BoardOptions
{
    int refreshTime = 0;
    int RoomTime = 0;
    int RoomMinuter = 0;
    bool isClearRoom = false;
    int buttonWidth = 0, buttonHeight = 0;
    int DLRefreshTime = 0, CBRefreshTime = 0;
    Money orderHour;            // hours before a reservation at which its table is reserved
    Money orderOverMinuter;     // minutes after which an unarrived reservation is voided
};

// Ordering, checkout and the cash drawer.
struct BillOptions
{
    int disFAAut_ID = 0, XFAut_ID = 0;    // the default discount scheme and consumption type
    int TicketNum = 0;
    bool isMulitGoods = false, isShenHePrint = false, isBillMan = false, isCFPrint = false;
    bool MultChuPin = false, ReCardNo = false, PosMoney = false, PosPY = false, GathLW = false,
         JYDiscount = false;
    bool GathClass = false, GathMD = false;
    bool MangerMIMA = false, TCMangerMIRemark = false;
    QString TCWay;
    QString OpenBox, BoxFile;
    Money itVerson;
};

// The kitchen notice switches.
struct KitchenNoticeOptions
{
    bool TCReadCard = false, isTCYC = false, ZFZHCB = false, BFTDL = false, ZDTDL = false;
};

// Logins and card keys.
struct CardOptions
{
    QString empCardPWD, vipCardPwd;  // card keys, held opened
    QString loginmode, PLoginmode;
    bool readCarLogin = false;
};

// The branch, its switches and the chain card server (branch only).
struct ChainOptions
{
    QString L_ID, L_Name;
    bool isGoods = true, isStock = true, isCuXiao = true;
    QString DServer, DUser, DPwd, DPort;
    bool isChain = false;                  // member cards kept on the chain card server
};

// Every field keeps its own name (`option.CompanyName`, `option.isChain`); the groups only
// say which part of the system reads it.
struct SysOption : CompanyOptions,
                   RoundingOptions,
                   DisplayOptions,
                   BoardOptions,
                   BillOptions,
                   KitchenNoticeOptions,
                   CardOptions,
                   ChainOptions
{
    bool isLog = false;                 // the event log is kept
    QDateTime BeginDate, EndDate;       // the current accounting month
};

// Loads the options row into `o`, rolls the accounting month (back office only) and seeds
// the default consumption type and discount scheme. `isMaster` off (a front desk on a
// branch) also reads the branch row and the card-server settings. A card key this station
// cannot open is left empty and written to the error log. `today` is the workstation's date.
void loadSysOption(Db& db, SysOption& o, ProgramKind kind, bool isMaster, const QDate& today);

} // namespace core
