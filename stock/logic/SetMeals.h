// Set meals: the set-meal row saved as the editor's batch, its content of dishes written line
// by line as each is posted, the groups the content is offered in and the pictures' folder.
#pragma once
#include "core/logic/Db.h"
#include "stock/logic/Dishes.h"
#include "stock/logic/MasterData.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace stock {

// The groups a content line may be put in ("A区" to "N区"); any other text is kept as typed.
QStringList setMealGroups();

// The content lines of a set meal, in the order they were added, as an editor's set (none
// for a set meal without key).
QList<PendingRow> readSetMealLines(core::Db& db, qint64 setMeal);
// A new content line of `setMeal` without its dish: Amount 0 (an optional dish until its
// portions are typed) and not mandatory.
PendingRow newSetMealLine(qint64 setMeal);
// Puts `dish` into the line: its code, name, key and small unit.
void setSetMealDish(PendingRow& line, const DishRef& dish);

// The set-meal editor's save: refuses a set meal without category (1133) and without the save
// right (1064), then writes the row through the batch writer (a row changed meanwhile on
// another station and a code already used are refused). A new set meal receives its key.
void saveSetMeal(core::Db& db, int rightsMask, PendingRow& meal);

// Writes one content line at once (inserted, updated or deleted) under the save right (1064):
// the set meal's row is locked first, so a set meal deleted meanwhile refuses the line, and a
// line changed or gone meanwhile on another station is refused with the reload message. A
// line needs its dish and portions of 0 or more. On success the line is as stored.
void saveSetMealLine(core::Db& db, int rightsMask, qint64 setMeal, PendingRow& line);

// The folder of the set meals' pictures under the picture folder: an existing "TalCan"
// whatever its letter case (the front desks find it so), else "TalCan".
QString setMealPictureFolder(const QString& pictureFolder);

} // namespace stock
