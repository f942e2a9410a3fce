// Cooking notes and their categories: read as the screen's two sets, written by its save key,
// a category deleted at once unless it still has notes.
#pragma once
#include "core/logic/Db.h"
#include "stock/logic/MasterData.h"

#include <QList>

namespace stock {

inline constexpr int kTagCookingNotes = 2006;

// The categories (B_JG: Aut_ID, J_ID, JGTYPE) in code order.
QList<PendingRow> readNoteCategories(core::Db& db);
PendingRow newNoteCategory();
// A category needs its name (the pickers show it as a tab); a code already used is refused.
void saveNoteCategories(core::Db& db, QList<PendingRow>& rows);
// Deletes the category at once: refused with 1072 while notes are filed under it, as the
// database holds them inside the deleting transaction.
void deleteNoteCategory(core::Db& db, qint64 category);

// The notes of a category (B_JGWay: Aut_ID, B_JGAut_ID, J_ID, JGWay, JPrice), none for a
// category without key.
QList<PendingRow> readCookingNotes(core::Db& db, qint64 category);
// A new note of `category`, its surcharge 0.
PendingRow newCookingNote(qint64 category);
// Writes the notes of `category` with the category's row locked: a category deleted meanwhile
// refuses them with the reload message, as does a note changed or gone meanwhile. A note
// needs its text; a surcharge below 0 is refused.
void saveCookingNotes(core::Db& db, qint64 category, QList<PendingRow>& rows);

} // namespace stock
