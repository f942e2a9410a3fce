// Moving a bill to a free table ("转台"), moving lines into another table's open bill and merging the bills ("单品移台"): the rules that the back office's and the front desk's move screens share.
#pragma once
#include "core/logic/BillCalc.h"
#include "core/logic/Db.h"
#include "core/logic/Errors.h"
#include "core/logic/KitchenNotice.h"
#include "core/logic/ProgramKind.h"
#include "core/logic/RoomStatus.h"

#include <QList>
#include <QString>

namespace tableservice {

// What a move needs of the options and the program. The front desk passes its own flavour
// of the state machine (its touch board is refreshed by its callers) and of the
// recalculation.
struct MoveOptions
{
    QString operatorName;
    core::KitchenOptions kitchen;    // ZDTDL: the whole-bill move queues a notice
    core::RecalcOptions recalc;
    core::RecalcCopy recalcCopy = core::RecalcCopy::BackOffice;
    core::RoomStatusOptions rooms = core::RoomStatusOptions::backOffice();
    core::ProgramKind program = core::ProgramKind::Corvane;   // whose texts numbered refusals carry
};

// A table as the move screens list it.
struct MoveTable
{
    QString R_ID;
    QString TZContent;
    QString TName;
    int iType = 0;
    QString BNo;
    // What a move onto this table saw of it.
    core::SeenTable seen() const { return {iType, BNo, false}; }
};

// The free tables a whole bill can go to, with their type; `typeName` empty: every type.
QList<MoveTable> loadFreeTables(core::Db& db, const QString& typeName = {});
// The tables in use that lines can go to (states 2, 4, 5, 6), every one but `excluded`,
// ordered by state; `typeKey` 0: every type.
QList<MoveTable> loadMergeTargets(core::Db& db, const QString& excluded, qint64 typeKey = 0);
// The lines of the bill `BNo` at table `R_ID`, in the order they were ordered.
core::Rows loadMoveLines(core::Db& db, const QString& R_ID, const QString& BNo);

// The texts the moves write and the refusals they show.
QString moveText(const QString& sourceR_ID);               // "由 [3]转台转入"
inline const QString kTargetInUse = QStringLiteral("此房号不存在或在已经在使用中，不可以转台");
inline const QString kLinesSaveFailed = QStringLiteral("并入保存出错！");
inline const QString kMoveSaveFailed = QStringLiteral("转台保存出错,请检查！");
// What the operator is told when the move was saved but its kitchen notice was not queued.
QString moveNoticeFailureText(const QString& noticeError);

struct MoveResult
{
    QString table;             // where the bill or its lines went; empty: nothing moved
    bool wholeBill = false;    // the whole bill changed tables
    bool merged = false;       // every line left and the source bill was closed into the target's
    bool noticeQueued = false;
    // The table-move notice could not be queued (the move itself is saved): the reason, for
    // the operator, since the kitchen goes on printing for the old table.
    QString noticeError;
    // The move was saved; only the recalculation of the bills afterwards failed.
    QString recalcError;
};

// "转台": the bill `BNo` at `R_ID` moves to the free table `target`, in one transaction that
// re-checks the target: the target takes the bill and the state it had, the source is
// cleared through the state machine. The bill's Remark takes `remark` (empty: the move
// text), MRemark the move text, and a "转台" log row is written. A banquet's main table
// takes its side tables, XFRoom rows and the lines' table keys along; a shared party leaves
// the host's table to its other parties. Refused (nothing written): no target (1057), a
// target that is not a free table (1104), a bill closed or moved meanwhile, a side table
// of a banquet, a host whose table still has other parties. After the commit, with ZDTDL,
// the table-move notice (a failure to queue it is answered in noticeError and logged). A
// failure of the database throws DbError, nothing kept.
MoveResult moveBill(core::Db& db, const QString& R_ID, const QString& BNo, const QString& target,
                    const QString& remark, const MoveOptions& opts);

// "单品移台": the lines `lineIds` of the bill `BNo` at `R_ID` go into the open bill of the
// table `target` (`targetSeen` as the list showed it: lines never go into another bill than
// the one shown). When no line is left on the source bill it is merged away: closed with
// KType 1 and zero totals, its deposit added to the target bill's, its table cleared. A
// deposit stays on a source bill that keeps lines. A set meal moves whole (its own line and
// its members, whichever was chosen) under a meal number of its own on the target. The two
// bills are locked by key, then the two tables, and re-read after the locks. A target that
// turns out free takes the whole bill instead, in state 2, with a "转台" log row but no
// MRemark and no notice. Both bills are recalculated after the commit. Refused: a target
// whose bill is paid, a target neither free nor holding an open bill (kTargetInUse), lines
// or bills changed meanwhile (kChangedMeanwhile and the like), merging away a shared table's
// host while two or more other parties are open there. A failure of the database throws
// MoveSaveError with the path's message. No line chosen: nothing.
MoveResult moveLines(core::Db& db, const QString& R_ID, const QString& BNo, const QString& target,
                     const core::SeenTable& targetSeen, const QList<qint64>& lineIds, const MoveOptions& opts);

// The database failed a move of lines (kLinesSaveFailed) or its whole-bill fallback
// (kMoveSaveFailed); nothing was kept. `cause()` is the driver's message.
class MoveSaveError : public core::DbError
{
public:
    MoveSaveError(const QString& message, const core::DbError& cause)
        : core::DbError(message, cause.sql()), m_cause(cause.text())
    {
    }
    const QString& cause() const noexcept { return m_cause; }

private:
    QString m_cause;
};

} // namespace tableservice
