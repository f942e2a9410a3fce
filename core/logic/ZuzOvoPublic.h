// The shared routines object of a program (golPub): the options, the operator and the mode flags.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"
#include "core/logic/Options.h"
#include "core/logic/Operator.h"
#include "core/logic/ProgramKind.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

namespace core {

QString programName(ProgramKind kind);          // "Corvane", "Mesaro", "Quillet"
QString errorLogSection(ProgramKind kind);      // "CorvaneALog", "MesaroLog", "QuilletLog"

// The one shared routines object of a program. Screens reach it through golPub()
// (core/screens/GolPub.h); logic takes what it needs as arguments, so tests build their own
// object.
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

    // Loads the options (loadSysOption), rolls the accounting month and seeds the default
    // consumption type and discount scheme. `today` is the workstation's date.
    void LoadSysOption();
    void LoadSysOption(const QDate& today);

    // The program folder's ini files (ProgramIni.h): key of section of
    // "<program folder>/<FileName>.ini"; the key's own name when missing, so a missing switch
    // never reads "true". An empty section gives "没有对应ID值".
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
    // The front desks' station: practice mode (station key CBLX), the function keys' back
    // and font colours (Windows colour values of the keys panel1 and panel2) and the
    // branding's company line.
    bool isPractice = false;
    int buttonColor = 0;
    int buttonFontColor = 0;
    QString company;
    // What Mesaro's touch board read of its station at its show, for the ordering and
    // sold-out screens: the area (station key Area) and the dish, category and sub-category
    // button sizes (ButtonWidth, ButtonHeight, TypeWidth, TypeHeight; 0 there gives these).
    QString stationArea;
    int stationButtonWidth = 93;
    int stationButtonHeight = 92;
    int stationTypeWidth = 93;
    int stationTypeHeight = 92;

private:
    ProgramKind m_kind;
    Db* m_db = nullptr;
};

} // namespace core
