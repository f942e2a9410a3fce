// The points rules: what a customer earns per amount spent (B_ClientRecordRule) and the levels that move a customer to a better discount scheme (B_ClientRecordRuleDetail).
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Money.h"

#include <QList>
#include <QString>

namespace stock {

inline constexpr int kTagPointsRules = 6105;

// One level as the screen edits it; the numbers as typed.
struct PointsLevel
{
    qint64 Aut_ID = 0;          // 0 until saved
    QString Record;             // the points reached
    qint64 disFAAut_ID = 0;     // the level's discount scheme; 0 when none is chosen
    QString disName;            // the scheme's name and rate, copied when it is chosen
    core::Money discount;
    QString Remark;

    bool operator==(const PointsLevel&) const = default;
};

// The earning rule ("消费金额达到 Total 元积 Record 分") and the levels, as shown.
struct PointsRules
{
    qint64 ruleKey = 0;         // the earning rule's row: the first by key, the one checkouts read
    QString Total;
    QString Record;
    QList<PointsLevel> levels;  // in the order they were entered

    bool operator==(const PointsRules&) const = default;
};

// A discount scheme a level can take.
struct PointsScheme
{
    qint64 Aut_ID = 0;
    QString disName;
    core::Money discount;
};
QList<PointsScheme> pointsSchemes(core::Db& db);
// Chooses the scheme for a level: its key, name and rate.
void choosePointsScheme(PointsLevel& level, const PointsScheme& scheme);

// The rules as they stand; an earning rule of nothing is written first when there is none,
// so the screen and the checkouts always mean the same row.
PointsRules loadPointsRules(core::Db& db);

// Every level needs its points (1102) and its scheme (1103); numbers must be exact and not
// negative (1092).
void checkPointsRules(const PointsRules& rules);

// Writes the earning rule and the levels in one transaction: new levels get their key,
// levels no longer in `edited` are deleted, the rest updated. The rules must still be as
// `seen` (the rules loaded): a change another station saved meanwhile refuses the save
// with the reload message and nothing is written.
void savePointsRules(core::Db& db, const PointsRules& seen, PointsRules& edited);

} // namespace stock
