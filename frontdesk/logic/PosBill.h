// What Mesaro's ordering bill reads and shows: its station settings, the category rows, the dish, set-meal, special and cooking-way keys, the code page's search, the bill with its lines, and the dish pictures.
#pragma once
#include "core/logic/Db.h"
#include "frontdesk/logic/PosSettings.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace frontdesk {

// What the ordering bill takes of its station section. A station never set up (no
// PosSet.ini, a key missing or holding no number) gets the values its settings dialog
// shows, never an error.
struct PosBillSettings
{
    bool ownWaysOnly = false;          // bsSkinCheckRadioBox10
    bool showPrices = false;           // ChuPinPrice
    bool tasteAfterDish = false;       // bChuPinMemo
    std::optional<int> leftWidth;      // posSpileleft, when it holds a width
    StationSizes sizes;
    std::array<int, kColourKeys> colours = PosSettings::defaultColours();   // panel1 at 0
};
PosBillSettings readPosBillSettings(const QString& section = QString::fromLatin1(kPosSetSection));
// Keeps the left pane's width when its splitter moved.
void storeLeftWidth(int width, const QString& section = QString::fromLatin1(kPosSetSection));

// A caption of more than `bytes` bytes of GBK broken by a line break after that byte;
// a character whose bytes straddle the break goes wholly to the next line.
QString breakCaption(const QString& caption, int bytes = 12);

// One key of the dish area.
struct DishKey
{
    enum class Kind { Dish, SoldOut, SetMeal, Special };
    Kind kind = Kind::Dish;
    QString caption;
    QString code;                      // C_ID, or T_ID of a set meal
    qint64 pictureKey = 0;             // the row key the picture is named after
};

// The captions of a dish: its name (the second name under `PosPY`, the name when that is
// empty) broken after 12 bytes, and with `showPrice` two line breaks, "￥" and UPrice1.
QString dishCaption(const core::Row& dish, bool PosPY, bool showPrice);
// Keys of dishes as loadDishes gives them (sold-out ones marked), of set meals and of the
// specials in force.
QList<DishKey> dishKeys(const core::Rows& dishes, bool PosPY, bool showPrice);
QList<DishKey> setMealKeys(const core::Rows& setMeals);
QList<DishKey> specialKeys(const core::Rows& specials);

// The category row: categories that are no ingredients with a two-character code, by code.
core::Rows loadTopCategories(core::Db& db);
// The categories whose code starts with `code` (bound), by code; the first is the category
// itself. Fewer than two: the sub-category row collapses.
core::Rows loadCategoryBranch(core::Db& db, const QString& code);
// The sub-category keys of a branch: those of codes longer than two characters.
core::Rows subCategoriesOf(const core::Rows& branch);

// The set meals offered, in the order the database returns them.
core::Rows loadPosSetMeals(core::Db& db);

// The cooking-way row of a dish (0: none chosen). nullopt: the row is hidden (own ways
// only and the dish has none).
std::optional<core::Rows> loadCookingWays(core::Db& db, qint64 dishKey, bool ownWaysOnly);

// The code page's list: every dish that is no ingredient, stopped and sold-out ones too.
core::Rows loadCodePageDishes(core::Db& db);
// The row numbers of `rows` whose C_ID or JianPin starts with `typed`, taken literally
// (letter case aside); empty text keeps every row.
QList<int> searchCodePage(const core::Rows& rows, const QString& typed);

// A folder of pictures, "<programDir>/<imgFile>/<sub>" with each part found in any letter
// case, read once: the pictures of a whole panel are then looked up without touching the
// disk again.
class PictureFolder
{
public:
    PictureFolder() = default;
    PictureFolder(const QString& programDir, const QString& imgFile, const QString& sub);
    // "<key>.bmp" (any letter case) of the folder: its path and its time of change; an
    // empty path when there is none.
    struct Picture
    {
        QString path;
        qint64 changed = 0;
    };
    Picture find(qint64 key) const;
    bool isEmpty() const { return m_files.isEmpty(); }

private:
    QString m_dir;
    QHash<QString, Picture> m_files;   // by lower-case file name
};

// The folders of the dish keys ("Chupin") and set-meal keys ("TalCan").
inline constexpr char kDishPictures[] = "Chupin";
inline constexpr char kSetMealPictures[] = "TalCan";

// The bill the screen orders on: its header (nullopt: no open bill of that number) and its
// saved lines, by Aut_ID.
struct PosBillData
{
    std::optional<core::Row> header;
    core::Rows lines;
};
PosBillData loadPosBill(core::Db& db, const QString& BNo);

// The kinds of bill line the line panels tell apart.
enum class LineKind { Dish, SetMeal, SetMealPart };
LineKind lineKindOf(bool isTaoCan, qint64 B_TaoCanAut_ID, const QString& C_Name);

} // namespace frontdesk
