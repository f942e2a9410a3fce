/*
 * Builds pinyin codes for dish names, edits dish categories, looks dishes up for pickers and saves
 * a dish together with its recipe and note lines. For a code, the name is turned into GBK bytes,
 * walked character by character, and each two-byte character is mapped to a letter by range or by
 * table. The editor's lines are read or created as pending rows and meet again in saveDish, which
 * writes the dish first because new lines need its key. Both saves work inside one transaction and
 * change the caller's data only after the commit.
 */
#include "stock/logic/Dishes.h"

#include "core/logic/CategoryTree.h"
#include "core/logic/Errors.h"
#include "core/logic/Rights.h"
#include "platform/logic/Gbk.h"

#include <QDir>

#include <array>

namespace stock {

using core::Db;
using core::Money;
using core::Row;

namespace {

// The first GB2312 code of each initial among the level-1 characters (ordered by pinyin).
struct Boundary
{
    int first;
    char letter;
};
// Must stay in ascending order, because levelOneLetter stops at the first boundary above the code.
// I, U and V are absent since no pinyin syllable begins with them.
constexpr std::array<Boundary, 23> kBoundaries = {{
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
}};
constexpr int kLastLevelOne = 0xD7FE;
// 参 stands among the C characters by its reading "can" but is mostly read "shen" in dish
// names (海参).
constexpr int kShen = 0xB2CE;

// Answers the letter of the last boundary not above `code`, or 0 outside the level-1 range. So
// 0xB0C4 still gives A and 0xB0C5 gives B. The exception for kShen has to come before the walk,
// which would answer C.
char levelOneLetter(int code)
{
    if (code < kBoundaries.front().first || code > kLastLevelOne)
        return 0;
    if (code == kShen)
        return 'S';
    char letter = 0;
    for (const Boundary& b : kBoundaries) {
        if (code < b.first)
            break;
        letter = b.letter;
    }
    return letter;
}

// The letters of the GB2312 level-2 characters, 94 per lead byte 0xD8..0xF7 (data/).
constexpr const char* kLevelTwo[32] = {
#include "stock/logic/data/PinyinLevel2.inc"
};

char letterOf(int lead, int trail)
{
    if (lead >= 0xB0 && lead <= 0xD7) {
        // A lead byte wholly inside one letter's range gives it whatever the trail byte.
        const char low = levelOneLetter(lead * 256 + 0xA1);
        // Lead 0xB1 lies wholly between the B and C boundaries, so it gives B even with trail
        // 0x40. Lead 0xB0 starts in A and ends in B, so there the trail decides. The row holding
        // kShen is kept out because one of its codes has a letter of its own.
        if (low != 0 && low == levelOneLetter(lead * 256 + 0xFE)
            && !(lead * 256 + 0xA1 <= kShen && kShen <= lead * 256 + 0xFE))
            return low;
        // Trails outside 0xA1..0xFE are not GB2312 characters and have no place in the boundaries.
        if (trail < 0xA1 || trail > 0xFE)
            return 0;
        return levelOneLetter(lead * 256 + trail);
    }
    if (lead >= 0xD8 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE) {
        // Both indexes start at zero: lead 0xD8 with trail 0xA1 is the first letter of the first
        // row. The range test above keeps them within 32 rows of 94 letters. A blank in the table
        // means no letter and becomes 0, so the caller leaves the character out.
        const char c = kLevelTwo[lead - 0xD8][trail - 0xA1];
        return c == ' ' ? 0 : c;
    }
    return 0;
}

// Column names are compared in any letter case, since the keys may be spelled as the database
// gives them. A missing column answers a null value, so callers treat it like an empty one.
QVariant valueIn(const QHash<QString, QVariant>& values, const QString& column)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

// An existing key keeps its spelling and only its value is replaced. A plain insert could leave
// the same column in the map twice, under two spellings.
void setValueIn(QHash<QString, QVariant>& values, const QString& column, const QVariant& v)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0) {
            it.value() = v;
            return;
        }
    values.insert(column, v);
}

// The table and column names are put into the SQL text as they are, so pass only fixed names, as
// the two callers do; the key is bound as a parameter.
QList<PendingRow> readLines(Db& db, const QString& table, const QString& dishColumn, qint64 dish)
{
    QList<PendingRow> out;
    // A dish not saved yet has no key and therefore no stored lines.
    if (dish <= 0)
        return out;
    const QStringList cols = db.columns(table);
    for (const Row& r : db.query(QStringLiteral("SELECT * FROM %1 WHERE %2 = :d ORDER BY Aut_ID").arg(table, dishColumn),
                                 {{QStringLiteral(":d"), dish}})) {
        PendingRow p;
        p.key = r.integer(QStringLiteral("Aut_ID"));
        for (const QString& c : cols) {
            p.shown.insert(c, r.value(c));
            p.values.insert(c, r.value(c));
        }
        out.append(p);
    }
    return out;
}

} // namespace

QByteArray pinyinInitialsOfGbk(const QByteArray& gbk)
{
    QByteArray out;
    for (qsizetype i = 0; i < gbk.size(); ++i) {
        // The cast matters: where char is signed, 0xB0 would be negative and pass for a one-byte
        // character.
        const int b = static_cast<unsigned char>(gbk[i]);
        if (b < 0x81) {
            out += char(b);
            continue;
        }
        if (i + 1 >= gbk.size()) {
            out += char(b);   // a character cut at the end
            break;
        }
        // GBK's own characters (leads 0x81..0x9F) take two bytes too and give no letter; taking
        // their lead as one byte would read the trail as the next character's lead.
        const int trail = static_cast<unsigned char>(gbk[++i]);
        // A character without a letter is dropped while the walk still moves past both of its
        // bytes. For example 0xBA 0xA3 0xB2 0xCE (海参) gives HS: lead 0xBA lies wholly in H, and
        // 0xB2CE is the exception kShen.
        if (const char c = letterOf(b, trail))
            out += c;
    }
    return out.toUpper();
}

QString PinyinInitials(const QString& name)
{
    // The way through GBK is needed because the boundaries and the level-2 table are ordered by
    // that encoding, not by Unicode.
    return platform::fromGbk(pinyinInitialsOfGbk(platform::toGbk(name)));
}

// Every dish gets a new code, including one whose JianPin was typed by hand. The loop opens no
// transaction of its own.
int fillDishPinyin(Db& db, const std::function<void()>& step)
{
    int written = 0;
    for (const Row& r : db.query(QStringLiteral("SELECT Aut_ID, C_Name FROM B_ChuPin ORDER BY Aut_ID"))) {
        written += db.updateRow(QStringLiteral("B_ChuPin"),
                                {{QStringLiteral("JianPin"), PinyinInitials(r.text(QStringLiteral("C_Name")))}},
                                {{QStringLiteral("Aut_ID"), r.integer(QStringLiteral("Aut_ID"))}});
        // Calling an empty std::function would throw, hence the test.
        if (step)
            step();
    }
    return written;
}

// When several categories share a code, the one with the lowest Aut_ID is taken. For an unknown
// code the result is empty with key 0; the code asked for is not copied into it.
DishCategory readDishCategory(Db& db, const QString& code)
{
    DishCategory c;
    if (code.isEmpty())
        return c;
    const std::optional<Row> r = db.one(QStringLiteral("SELECT Aut_ID, ID, TName, CBOrder, isMertic FROM B_ChuPinType "
                                                       "WHERE ID = :c ORDER BY Aut_ID"),
                                        {{QStringLiteral(":c"), code}});
    if (!r)
        return c;
    c.key = r->integer(QStringLiteral("Aut_ID"));
    // The shown pair remembers what was read. saveDishCategory compares it with the row to notice
    // a change from another station, so the editor should change only ID and TName.
    c.ID = c.shownCode = r->text(QStringLiteral("ID"));
    c.TName = c.shownName = r->text(QStringLiteral("TName"));
    c.CBOrder = r->value(QStringLiteral("CBOrder")).toInt();
    c.isMertic = r->flag(QStringLiteral("isMertic"));
    return c;
}

void saveDishCategory(Db& db, DishCategory& category)
{
    const QString code = category.ID.trimmed();
    const QString name = category.TName.trimmed();
    if (code.isEmpty())
        throw core::UserError(QStringLiteral("编号内容不能为空!"));
    // The length is counted after trimming: "0102" passes, "010" is refused.
    if (code.size() % 2 != 0)
        throw core::UserError(QStringLiteral("编号长度应该是偶数位！"));
    if (name.isEmpty())
        throw core::UserError(QStringLiteral("出品类别内容不能为空!"));
    core::Transaction tx(db);
    if (category.key > 0) {
        // Setting the key to itself changes nothing but holds the row until the transaction ends,
        // and the count tells whether it still exists. The read below dereferences its result
        // without a test and relies on that.
        if (db.exec(QStringLiteral("UPDATE B_ChuPinType SET Aut_ID = Aut_ID WHERE Aut_ID = :k"),
                    {{QStringLiteral(":k"), category.key}}) == 0)
            throw core::ConflictError(core::kChangedMeanwhile);
        const Row now = *db.one(QStringLiteral("SELECT ID, TName FROM B_ChuPinType WHERE Aut_ID = :k"),
                                {{QStringLiteral(":k"), category.key}});
        if (now.text(QStringLiteral("ID")) != category.shownCode || now.text(QStringLiteral("TName")) != category.shownName)
            throw core::ConflictError(core::kChangedMeanwhile);
    }
    // An edited category may keep its code; no other row may have it.
    if (!db.scalar(QStringLiteral("SELECT Aut_ID FROM B_ChuPinType WHERE ID = :c AND Aut_ID <> :k"),
                   {{QStringLiteral(":c"), code}, {QStringLiteral(":k"), category.key}})
             .isNull())
        throw core::UserError(QStringLiteral("编号已经存在!"));
    const qint64 key = core::saveTypeContent(db, QStringLiteral("B_ChuPinType"), category.key,
                                             {{QStringLiteral("ID"), code},
                                              {QStringLiteral("TName"), name},
                                              {QStringLiteral("CBOrder"), QString::number(category.CBOrder)},
                                              {QStringLiteral("isMertic"), category.isMertic ? QStringLiteral("1")
                                                                                             : QStringLiteral("0")}});
    tx.commit();
    // Only now, after the commit, does the caller's record change; a refusal leaves the typed and
    // shown values as they were. The shown pair takes the trimmed texts, so the next save compares
    // with what was written.
    category.key = key;
    category.ID = category.shownCode = code;
    category.TName = category.shownName = name;
}

// The captions are compared exactly. A radio whose text is changed without changing it here gets
// an empty column, which means no filter.
QString dishFilterColumn(const QString& radioCaption)
{
    if (radioCaption == QStringLiteral("不参与最低消费"))
        return QStringLiteral("isCYZDJ");
    if (radioCaption == QStringLiteral("推介"))
        return QStringLiteral("isTJ");
    if (radioCaption == QStringLiteral("库存"))
        return QStringLiteral("isStore");
    if (radioCaption == QStringLiteral("原料"))
        return QStringLiteral("isMertic");
    return {};
}

// Trimming serves only the test for blank; a unit is answered as stored, with any spaces, so it
// still equals the field it came from.
QStringList DishRef::units() const
{
    QStringList out;
    for (const QString& u : {Unit1, Unit2, Unit3})
        if (!u.trimmed().isEmpty())
            out.append(u);
    return out;
}

QList<DishRef> loadDishRefs(Db& db)
{
    QList<DishRef> out;
    db.forEach(QStringLiteral("SELECT Aut_ID, C_ID, C_Name, Unit1, Unit2, Unit3, UPrice1, UPrice2, UPrice3, isMertic "
                              "FROM B_ChuPin ORDER BY C_ID, Aut_ID"),
               {}, [&](const Row& r) {
                   DishRef d;
                   d.Aut_ID = r.integer(QStringLiteral("Aut_ID"));
                   d.C_ID = r.text(QStringLiteral("C_ID"));
                   d.C_Name = r.text(QStringLiteral("C_Name"));
                   d.Unit1 = r.text(QStringLiteral("Unit1"));
                   d.Unit2 = r.text(QStringLiteral("Unit2"));
                   d.Unit3 = r.text(QStringLiteral("Unit3"));
                   d.UPrice1 = r.money(QStringLiteral("UPrice1"));
                   d.UPrice2 = r.money(QStringLiteral("UPrice2"));
                   d.UPrice3 = r.money(QStringLiteral("UPrice3"));
                   d.isMertic = r.flag(QStringLiteral("isMertic"));
                   out.append(d);
               });
    return out;
}

// The search goes on after the first hit, since a second one makes the code ambiguous. The pointer
// refers into `dishes` and holds only while that list lives unchanged.
const DishRef* findDishByCode(const QList<DishRef>& dishes, const QString& C_ID)
{
    const DishRef* found = nullptr;
    for (const DishRef& d : dishes) {
        if (d.C_ID != C_ID)
            continue;
        if (found)
            return nullptr;
        found = &d;
    }
    return found;
}

// Looking through the existing folders matters on file systems that distinguish letter case, where
// "ChuPin" and "chupin" are different folders. Nothing is created: without a match the answer is a
// path that may not exist.
QString pictureSubfolder(const QString& pictureFolder, const QString& folder)
{
    const QDir dir(pictureFolder);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (name.compare(folder, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return dir.filePath(folder);
}

QString dishPictureFolder(const QString& pictureFolder)
{
    return pictureSubfolder(pictureFolder, QStringLiteral("chupin"));
}

core::Rows pickerRows(Db& db, bool rawMaterials)
{
    // A null isMertic counts as a dish. It needs its own test because in SQL `NULL <> 1` is not
    // true and the row would vanish from both lists.
    return db.query(rawMaterials ? QStringLiteral("SELECT Aut_ID, C_ID, C_Name, JianPin, Unit1, UPrice1 FROM B_ChuPin "
                                                  "WHERE isMertic = 1 ORDER BY C_ID")
                                 : QStringLiteral("SELECT Aut_ID, C_ID, C_Name, JianPin, Unit1, UPrice1 FROM B_ChuPin "
                                                  "WHERE isMertic IS NULL OR isMertic <> 1 ORDER BY C_ID"));
}

// In the recipe table CAut_ID is the dish and B_ChuPinAut_ID the raw material; in the note table
// B_ChuPinAut_ID is the dish itself.
QList<PendingRow> readRecipeLines(Db& db, qint64 dish)
{
    return readLines(db, QStringLiteral("B_ChuPinBOM"), QStringLiteral("CAut_ID"), dish);
}

QList<PendingRow> readNoteLines(Db& db, qint64 dish)
{
    return readLines(db, QStringLiteral("B_ChuPinJGWay"), QStringLiteral("B_ChuPinAut_ID"), dish);
}

// Code, name and unit are copied from the material as they are now. `dish` may be 0 for a dish not
// saved yet, as saveDish puts the real key into inserted lines.
PendingRow recipeLine(qint64 dish, const DishRef& material)
{
    PendingRow p;
    p.state = PendingRow::State::Inserted;
    p.values = {{QStringLiteral("CAut_ID"), dish},
                {QStringLiteral("B_ChuPinAut_ID"), material.Aut_ID},
                {QStringLiteral("G_ID"), material.C_ID},
                {QStringLiteral("G_Name"), material.C_Name},
                {QStringLiteral("G_Unit"), material.Unit1},
                {QStringLiteral("Amount"), Money::fromDouble(1).toVariant()}};
    return p;
}

// `note` must carry its key under the name B_JGAut_ID, besides the three columns of the note
// itself.
PendingRow noteLine(qint64 dish, const Row& note)
{
    PendingRow p;
    p.state = PendingRow::State::Inserted;
    p.values = {{QStringLiteral("B_ChuPinAut_ID"), dish},
                {QStringLiteral("J_ID"), note.value(QStringLiteral("J_ID"))},
                {QStringLiteral("JGWay"), note.value(QStringLiteral("JGWay"))},
                {QStringLiteral("JPrice"), note.value(QStringLiteral("JPrice"))},
                {QStringLiteral("B_JGAut_ID"), note.value(QStringLiteral("B_JGAut_ID"))}};
    return p;
}

// Works on copies of the dish and both line sets, so a throw anywhere before the commit leaves the
// caller's states, values and keys untouched and the save can be repeated. Category and right are
// checked before the transaction opens.
void saveDish(Db& db, int rightsMask, PendingRow& dish, QList<PendingRow>& recipe, QList<PendingRow>& notes)
{
    const QVariant category = valueIn(dish.values, QStringLiteral("B_ChuPinTypeAut_ID"));
    if (category.isNull() || category.toLongLong() <= 0)
        throw core::UserError::numbered(QStringLiteral("1130"));
    PendingRow d = dish;
    if (valueIn(d.values, QStringLiteral("JianPin")).toString().trimmed().isEmpty())
        setValueIn(d.values, QStringLiteral("JianPin"),
                   PinyinInitialsBasic(valueIn(d.values, QStringLiteral("C_Name")).toString()));
    core::CheckRight(8, rightsMask, true);
    // Comes after the code is filled in, so an untouched dish with an empty JianPin is written too
    // when its name yields one. An inserted dish keeps its state.
    if (d.state == PendingRow::State::Unchanged && d.values != d.shown)
        d.state = PendingRow::State::Updated;
    QList<PendingRow> dishes{d};
    QList<PendingRow> r = recipe;
    QList<PendingRow> n = notes;
    core::Transaction tx(db);
    saveMasterRows(db, QStringLiteral("B_ChuPin"), QStringLiteral("C_ID"), dishes);
    // For a new dish the key exists only after this first save, which is why the lines follow it.
    // Inserted lines get it in their dish column, replacing whatever they were created with;
    // stored lines already have theirs.
    const qint64 key = dishes.first().key;
    for (PendingRow& line : r)
        if (line.state == PendingRow::State::Inserted)
            setValueIn(line.values, QStringLiteral("CAut_ID"), key);
    for (PendingRow& line : n)
        if (line.state == PendingRow::State::Inserted)
            setValueIn(line.values, QStringLiteral("B_ChuPinAut_ID"), key);
    saveMasterRows(db, QStringLiteral("B_ChuPinBOM"), QString(), r);
    saveMasterRows(db, QStringLiteral("B_ChuPinJGWay"), QString(), n);
    tx.commit();
    // The saved copies carry the new keys and states back to the editor, so a further save starts
    // from what is stored.
    dish = dishes.first();
    recipe = r;
    notes = n;
}

} // namespace stock
