// Dishes and their categories: the pinyin codes, the category editor's save, the dish with
// its recipe and allowed cooking notes saved in one transaction, and the dish picker's rows.
#pragma once
#include "core/logic/Db.h"
#include "stock/logic/MasterData.h"
#include "tableservice/logic/Surnames.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace stock {

// The pinyin code "生成简拼" writes: one-byte characters kept, every GB2312 character's
// initial (level 1 by the pinyin boundaries, level 2 from its table), upper case.
QString PinyinInitials(const QString& name);
// The same over GBK bytes (what the routine works on, so a cut character can be told).
QByteArray pinyinInitialsOfGbk(const QByteArray& gbk);
// The dish editor's code: the level-1 initials only, the one routine of the table service.
inline QString PinyinInitialsBasic(const QString& name)
{
    return tableservice::pinyinInitials(name);
}

// Writes `JianPin` := PinyinInitials(C_Name) for every dish, row by row; `step` (may be
// empty) runs between rows so the screen stays alive. Answers the rows written.
int fillDishPinyin(core::Db& db, const std::function<void()>& step = {});

// One row of the dish category editor, as shown and as typed.
struct DishCategory
{
    qint64 key = 0;              // 0 for a new category
    QString shownCode, shownName;
    QString ID, TName;
    int CBOrder = 0;
    bool isMertic = false;
};
// The category whose code is `code` (a new, empty one with the defaults when there is none).
DishCategory readDishCategory(core::Db& db, const QString& code);
// Checks in the editor's order ("编号内容不能为空!", "编号长度应该是偶数位！", "出品类别内容不能为空!",
// "编号已经存在!") and writes the row; a category changed meanwhile on another station is
// refused (ConflictError). Sets the key of a new row.
void saveDishCategory(core::Db& db, DishCategory& category);

// One filter radio of the dish list: the flag column it keeps set (empty: every row).
QString dishFilterColumn(const QString& radioCaption);

// The dish rows a picker or an editor looks codes up in.
struct DishRef
{
    qint64 Aut_ID = 0;
    QString C_ID, C_Name;
    QString Unit1, Unit2, Unit3;
    core::Money UPrice1, UPrice2, UPrice3;
    bool isMertic = false;
    // The non-empty units, small to large.
    QStringList units() const;
};
QList<DishRef> loadDishRefs(core::Db& db);
// The one dish of `C_ID` among `dishes`; nullptr when none or more than one has it.
const DishRef* findDishByCode(const QList<DishRef>& dishes, const QString& C_ID);

// The folder `folder` under the picture folder: an existing one whatever its letter case,
// else `folder` as given.
QString pictureSubfolder(const QString& pictureFolder, const QString& folder);
// The folder of the dishes' pictures under the picture folder: an existing "chupin" whatever
// its letter case, else "chupin".
QString dishPictureFolder(const QString& pictureFolder);

// The picker's rows: raw materials (`isMertic` 1) or dishes (the others).
core::Rows pickerRows(core::Db& db, bool rawMaterials);

// The recipe lines and allowed cooking notes of a dish, as an editor's sets.
QList<PendingRow> readRecipeLines(core::Db& db, qint64 dish);
QList<PendingRow> readNoteLines(core::Db& db, qint64 dish);
// A new recipe line of raw material `material` for dish `dish` (Amount 1, the small unit).
PendingRow recipeLine(qint64 dish, const DishRef& material);
// A new note line of dish `dish` from a B_JGWay row (J_ID, JGWay, JPrice, B_JGAut_ID).
PendingRow noteLine(qint64 dish, const core::Row& note);

// The dish editor's save: refuses a dish without category (1130) and without the save right
// (1064); fills an empty JianPin from the name; writes the dish, then its recipe and note
// lines, in one transaction, each row refused when changed meanwhile on another station.
// The lines of a new dish receive its key. Nothing of the sets changes on a refusal.
void saveDish(core::Db& db, int rightsMask, PendingRow& dish, QList<PendingRow>& recipe,
              QList<PendingRow>& notes);

} // namespace stock
