// The operators' rights: masks per function, the checks of a right and of an administrator.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/EventLog.h"
#include "core/logic/Language.h"
#include "core/logic/Operator.h"

#include <QString>
#include <functional>

namespace core {

// Bit values of a rights mask, one per column of B_UMRight.
enum RightBit : int {
    kRightBrowse = 2,       // bBrower
    kRightAdd = 4,          // bAdd
    kRightSave = 8,         // bSave
    kRightDelete = 16,      // bDelete
    kRightPrint = 32,       // bPrint
    kRightEditPrint = 64,   // bEditPrint
    kRightExport = 128,     // bExcel
    kRightAudit = 256,      // bShenHe
    kRightRed = 512,        // bRed
    kRightVoid = 1024,      // bStop
    kRightExec = 2048,      // bExec
};
// The mask of a function that is not under rights control: every right but browse, and 1.
// The front desks' lookup gives every right instead.
inline constexpr int kUncontrolledMask = 4093;
inline constexpr int kFrontDeskUncontrolledMask = 4094;

// The logged-in operator and the options the rights and the log need.
struct RightsContext
{
    QString U_ID;                 // the operator's key as text
    QString UName;
    bool isAdmin = false;         // the operator's group is the administrators' (RType 1)
    bool isLog = false;
    ProgramKind program = ProgramKind::Corvane;
    // Where a failed rights lookup is recorded (the program's error log); qWarning when unset.
    std::function<void(const QString&)> logFailure;

    LogContext log() const { return {UName, isLog}; }
};

// The operator's rights mask for a function tag: 0 without the browse right, else 2 plus
// the value of each further right held. A function under rights control (a B_Model row
// with isRight) for which the operator has no row, several rows, or whose lookup fails
// gives 0, so nothing opens on a doubtful right; a failed lookup is recorded. Administrators
// get the uncontrolled mask in those cases. A function outside rights control gets the
// uncontrolled mask. A mask with browse writes the event-log row "89002".
// The back office never throws here; the front desks' copy lets a database error through.
int GetRight(Db& db, const RightsContext& ctx, int tag);

// True when every bit of `bit` is set in `mask`; otherwise false, or with `show` a refusal
// (UserError 1064) for the screen to show.
bool CheckRight(int bit, int mask, bool show, ProgramKind program = ProgramKind::Corvane);

// The administrators' own functions (the designers, grid settings, the command box's
// commands that clear data or change how captions are stored): anyone else is refused with
// UserError 1113.
void requireAdministrator(const Operator& op, ProgramKind program = ProgramKind::Corvane);

// Whether the operator may open the report with this iTag: allowed unless a rights row
// for it refuses browsing.
bool ReportRight(Db& db, const RightsContext& ctx, const QString& iTag);

// 2 to the power n for 0 <= n <= 30; 0 for any other n (no such bit in a 32-bit mask).
int PowerOfTwo(int n);

} // namespace core
