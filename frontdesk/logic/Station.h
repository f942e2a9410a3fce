// What tells the two front desks' login stations apart, their station settings and the rules of their start-up.
#pragma once
#include "core/logic/DataModule.h"
#include "core/logic/Login.h"
#include "core/logic/ProgramKind.h"
#include "core/logic/ZuzOvoPublic.h"

#include <QDate>
#include <QList>
#include <QString>
#include <utility>

namespace frontdesk {

// The screens a front desk opens after a login or from its login station. They belong to
// other parts of the front desks and enter the dispatcher's registry when they land; until
// then the station opens nothing for them.
inline constexpr int kTouchBoardScreen = 9201;      // Mesaro's touch table board
inline constexpr int kCounterBillScreen = 9202;     // Quillet's counter bill
inline constexpr int kStationSettingsScreen = 9203; // the station settings of the program
inline constexpr int kAdvertScreen = 9204;          // Quillet's advert window

// The screens the touch board's command keys open, in the board's family of tags. They
// are handed the table and bill through tableservice::TableVisitScreen; a tag with no
// screen registered opens nothing.
inline constexpr int kPosOrderScreen = 92011;       // TFrmBasePosBill, the ordering bill
inline constexpr int kPosOpenScreen = 92012;        // TFrmBaseOpenRoom, the opening form
inline constexpr int kPosFollowUpScreen = 92013;    // TFrmBasePosBillGenDan, the follow-up
inline constexpr int kPosNotifyScreen = 92014;      // TFrmBaseZhiHuiCB, the kitchen notice
inline constexpr int kPosSoldOutScreen = 92015;     // TBaseChuPinGQ, the sold-out list
inline constexpr int kPosCheckoutScreen = 92016;    // TFrmGath of the front desk
inline constexpr int kPosTakeoutHistoryScreen = 92017; // TFrmWMHistory
inline constexpr int kPosMoveBillScreen = 92018;    // TFrmBaseChangeRoom of the front desk, the whole-bill move
inline constexpr int kPosMoveLinesScreen = 92019;   // tableservice::TFrmBaseLinkRoom with the front desk's moves

// A screen opened by a login that closes with this result ends the program (the touch
// board of a floor without tables).
inline constexpr int kEndProgramResult = 2;

// The one login station of both front desks, told apart by these values.
struct StationParams
{
    core::ProgramKind program = core::ProgramKind::Mesaro;
    QString mutexName;          // "Mesaro", "Quillet"
    QString windowClass;        // "TFrmMainPOS", "TFrmMainKC"
    QString section;            // the program's section of "PosSet": "set", "KCset"
    QString mainPicture;        // relative to the program folder
    bool pictureFirst = false;  // the main picture loads before the marker files are read
    bool coloursFirst = true;   // panel1/panel2 are read before the marker files
    bool advertWindow = false;  // the advert window when its station switch is on
    QString trainingSuffix;     // appended to the title line with the marker "sample"
    QString errorLogSection;    // section of "errorlog.ini"
    bool dateCheckOnConnect = false;   // the server's date checked while connecting
    int loginScreen = 0;        // the screen a login opens (a function tag of the registry)
    QString loginScreenName;    // what the operator is told when it is not installed yet
    bool passwordLoginMarksOpen = true; // the password login sets the board-open flag
    QString loginPicture;       // the login dialog's picture
    bool loginDialogLoadsShift = true;  // the login dialog loads the operator's open shift

    static StationParams mesaro();
    static StationParams quillet();
    static StationParams forProgram(core::ProgramKind program);
};

// "PosSet" of the program folder, the station settings file of both front desks.
inline constexpr char kStationFile[] = "PosSet";

// The key of the station section as text: its own name when missing.
QString readStationText(const QString& section, const QString& key);
// A switch of the station section: on only for the text "true".
bool readStationSwitch(const QString& section, const QString& key);
// A number of the station section (decimal); throws core::Error naming the key when it
// holds none.
int readStationNumber(const QString& section, const QString& key);

// The function-key colours (panel1 back, panel2 font, Windows colour values). A station
// never set up (no PosSet.ini, or keys that hold no colour) starts with what its settings
// dialog shows for them; `setUp` tells the login station to say where they are set.
struct StationColours
{
    int back = 0;
    int font = 0;
    bool setUp = false;
};
StationColours readStationColours(const QString& section);
// What the login station of a station never set up shows.
QString stationSetupHint();

// Writes Key = Value into Section of "<program folder>/<FileName>.ini", creating the file and
// the section when missing; keys and sections match without case, the file stays GBK.
// Throws core::Error when the file cannot be written.
void WriteIniValue(const QString& FileName, const QString& Section, const QString& Key,
                   const QString& Value);
// Several keys in one save, so a dialog's keys are written all together or not at all.
void writeIniValues(const QString& FileName, const QString& Section,
                    const QList<std::pair<QString, QString>>& KeysAndValues);

// The skin of the station key `title`: empty 2, "0" to "4" skins 1 to 5; any other text
// keeps the designed skin (answers 0).
int skinOfTitle(const QString& title);
// The skin after `current` in the double-click cycle 1 .. 5.
int nextSkin(int current);

// The marker files a station reads at start.
struct StationMarkers
{
    bool net = false;
    bool master = false;
    bool noCard = false;
    bool sample = false;
    bool corvane = false;       // the back office is installed beside us
    bool kitchenPrinter = false; // the kitchen printing program is installed beside us
};
StationMarkers readStationMarkers();

// The kitchen printing program a network station starts.
inline constexpr char kKitchenPrinterProgram[] = "Feltrix.exe";

// Connects the station's catalog: the training catalog in practice mode (or with the
// marker "sample"). False when the operator left the server dialog; a single machine whose
// catalog will not open throws UserError with the station's message. `checkDate` (the
// counter on a network station) refuses a server whose date is not `today`.
bool connectStation(core::TDM& dm, bool practice, bool checkDate, const QDate& today);

// After a login attempt: the operator found is kept in the shared routines object (also
// when the right is missing), and a login loads the operator's open shift. Answers whether
// the operator may go on.
bool completeLogin(core::TZuzOvoPublic& pub, const core::LoginOutcome& outcome, bool loadShift);

} // namespace frontdesk
