/*
 * Loads, checks and saves the earning rule together with its discount levels as one unit. A load
 * turns the rows into text and amounts, which the screen edits in a copy. A save takes both the
 * loaded and the edited state: the first detects changes made elsewhere and shows which levels
 * were dropped, the second supplies what is written. Numbers stay text until they are written, and
 * one parser serves both the check and the save.
 */
#include "stock/logic/PointsRules.h"

#include "core/logic/Errors.h"

#include <algorithm>
#include <optional>

namespace stock {

using core::Db;
using core::Money;
using core::UserError;

namespace {

QVariant mv(Money m)
{
    return QVariant::fromValue(m);
}

// A typed number of the rules: empty counts as 0.
Money typedNumber(const QString& text)
{
    const QString t = text.trimmed();
    Money v;
    if (t.isEmpty())
        return v;
    if (!Money::tryParse(t, &v) || v.isNegative())
        throw UserError::numbered(1092);
    return v;
}

// The lowest key decides which row is the rule. Loading and saving both come through here, so they
// agree on the row.
std::optional<core::Row> earningRule(Db& db)
{
    return db.one(QStringLiteral("SELECT Aut_ID, Total, Record FROM B_ClientRecordRule ORDER BY Aut_ID LIMIT 1"));
}

// Amounts are spelled by Money::toString, so equal values give equal text; savePointsRules relies
// on that when it compares two reads. A null Record stays empty text instead of becoming 0, so
// checkPointsRules still asks for it.
PointsRules readRules(Db& db, const core::Row& rule)
{
    PointsRules r;
    r.ruleKey = rule.integer(QStringLiteral("Aut_ID"));
    r.Total = rule.money(QStringLiteral("Total")).toString();
    r.Record = rule.money(QStringLiteral("Record")).toString();
    for (const core::Row& d : db.query(QStringLiteral("SELECT Aut_ID, Record, disFAAut_ID, disName, discount, Remark "
                                                      "FROM B_ClientRecordRuleDetail ORDER BY Aut_ID")))
        r.levels.append(PointsLevel{d.integer(QStringLiteral("Aut_ID")),
                                    d.isNull(QStringLiteral("Record")) ? QString() : d.money(QStringLiteral("Record")).toString(),
                                    d.integer(QStringLiteral("disFAAut_ID")), d.text(QStringLiteral("disName")),
                                    d.money(QStringLiteral("discount")), d.text(QStringLiteral("Remark"))});
    return r;
}

} // namespace

QList<PointsScheme> pointsSchemes(Db& db)
{
    QList<PointsScheme> out;
    for (const core::Row& r : db.query(QStringLiteral("SELECT Aut_ID, disName, discount FROM disFA ORDER BY Aut_ID")))
        out.append(PointsScheme{r.integer(QStringLiteral("Aut_ID")), r.text(QStringLiteral("disName")),
                                r.money(QStringLiteral("discount"))});
    return out;
}

// Name and rate are copied, and saving writes these copies; a later change in disFA does not reach
// the level until a scheme is chosen again.
void choosePointsScheme(PointsLevel& level, const PointsScheme& scheme)
{
    level.disFAAut_ID = scheme.Aut_ID;
    level.disName = scheme.disName;
    level.discount = scheme.discount;
}

PointsRules loadPointsRules(Db& db)
{
    std::optional<core::Row> rule = earningRule(db);
    if (!rule) {
        db.exec(QStringLiteral("INSERT INTO B_ClientRecordRule (Total, Record) VALUES (0, 0)"));
        // Read again to learn the key the database gave the new row.
        rule = earningRule(db);
    }
    return readRules(db, *rule);
}

void checkPointsRules(const PointsRules& rules)
{
    typedNumber(rules.Total);
    typedNumber(rules.Record);
    for (const PointsLevel& l : rules.levels) {
        // Has to come before typedNumber, which would accept a blank as 0. The earning rule's own
        // two numbers may be blank.
        if (l.Record.trimmed().isEmpty())
            throw UserError::numbered(1102);
        if (l.disFAAut_ID == 0)
            throw UserError::numbered(1103);
        typedNumber(l.Record);
    }
}

void savePointsRules(Db& db, const PointsRules& seen, PointsRules& edited)
{
    checkPointsRules(edited);
    // Work goes on in a copy, so a failed save leaves the caller's levels without keys of rows
    // that were never kept.
    PointsRules saved = edited;
    core::Transaction tx(db);
    // Every save writes the earning rule's row first, so two stations' saves of the rules
    // follow one another and the second sees what the first wrote.
    if (db.exec(QStringLiteral("UPDATE B_ClientRecordRule SET Aut_ID = Aut_ID WHERE Aut_ID = :k"), {{":k", seen.ruleKey}}) != 1)
        throw UserError(core::kChangedMeanwhile);
    const std::optional<core::Row> rule = earningRule(db);
    // Compares the key, the texts and the levels in order, so a different first row is also taken
    // as a change.
    if (!rule || !(readRules(db, *rule) == seen))
        throw UserError(core::kChangedMeanwhile);

    db.exec(QStringLiteral("UPDATE B_ClientRecordRule SET Total = :t, Record = :r WHERE Aut_ID = :k"),
            {{":t", mv(typedNumber(saved.Total))}, {":r", mv(typedNumber(saved.Record))}, {":k", seen.ruleKey}});
    // With levels 1, 2, 3 loaded and 1, 3 and a new one (key 0) edited, 2 is deleted here, then 1
    // and 3 are updated and the new one inserted.
    for (const PointsLevel& old : seen.levels) {
        const bool kept = std::any_of(saved.levels.cbegin(), saved.levels.cend(),
                                      [&](const PointsLevel& l) { return l.Aut_ID == old.Aut_ID; });
        if (!kept)
            db.exec(QStringLiteral("DELETE FROM B_ClientRecordRuleDetail WHERE Aut_ID = :k"), {{":k", old.Aut_ID}});
    }
    for (PointsLevel& l : saved.levels) {
        const core::Params p{{":rec", mv(typedNumber(l.Record))}, {":fa", l.disFAAut_ID}, {":name", l.disName},
                             {":dis", mv(l.discount)}, {":rem", l.Remark}};
        if (l.Aut_ID == 0) {
            l.Aut_ID = db.insert(QStringLiteral("INSERT INTO B_ClientRecordRuleDetail (Record, disFAAut_ID, disName, discount, Remark) "
                                                "VALUES (:rec, :fa, :name, :dis, :rem) RETURNING Aut_ID"),
                                 p);
        } else {
            core::Params q = p;
            q.append({QStringLiteral(":k"), l.Aut_ID});
            db.exec(QStringLiteral("UPDATE B_ClientRecordRuleDetail SET Record = :rec, disFAAut_ID = :fa, disName = :name, "
                                   "discount = :dis, Remark = :rem WHERE Aut_ID = :k"),
                    q);
        }
    }
    tx.commit();
    // After the commit the texts take the spelling readRules produces, so a blank earning number
    // comes back as zero's text.
    saved.Total = typedNumber(saved.Total).toString();
    saved.Record = typedNumber(saved.Record).toString();
    for (PointsLevel& l : saved.levels)
        l.Record = typedNumber(l.Record).toString();
    edited = saved;
}

} // namespace stock
