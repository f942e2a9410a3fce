/*
 * Supplies the ordering screen with its station settings, its key captions and the rows behind
 * them. The load functions query the database, and the key builders turn such rows into DishKey
 * values without further queries. A key's pictureKey is what PictureFolder::find takes, and the
 * folder is listed once in the constructor so that lookups stay in memory. The bill is loaded in
 * two steps, header first and then lines, and lineKindOf sorts a line into its kind from its
 * fields.
 */
#include "frontdesk/logic/PosBill.h"

#include "core/logic/ListServices.h"
#include "core/logic/QueryPanel.h"
#include "frontdesk/logic/Station.h"
#include "platform/logic/Gbk.h"
#include "tableservice/logic/OpenBill.h"
#include "tableservice/logic/TableBoard.h"

#include <QDir>
#include <QFileInfo>

namespace frontdesk {

using core::Db;
using core::Row;
using core::Rows;

namespace {

// Spaces around the number are accepted, so " 320 " gives 320. Text that is no number, zero and
// negative values all count as no width.
std::optional<int> widthOf(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v <= 0)
        return std::nullopt;
    return v;
}

// The entry of `dir` named `name` in any letter case: the exact name first.
QString entryInAnyCase(const QString& dir, const QString& name)
{
    // Trying the exact name first spares the directory listing, and it settles the choice where
    // two entries differ only in letter case.
    const QString exact = QDir(dir).filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(dir).filePath(e);
    return {};
}

} // namespace

PosBillSettings readPosBillSettings(const QString& section)
{
    // The dialog's reader takes a station never set up, and keys that hold no number, as
    // the values the dialog shows.
    const PosSettings s = readPosSettings(section);
    PosBillSettings b;
    b.ownWaysOnly = s.bsSkinCheckRadioBox10;
    b.showPrices = s.ChuPinPrice;
    b.tasteAfterDish = s.bChuPinMemo;
    // Read as text and not through PosSettings, so that a missing or unusable width stays
    // distinguishable from a real one.
    b.leftWidth = widthOf(readStationText(section, QStringLiteral("posSpileleft")));
    b.sizes = stationSizesOf(s);
    b.colours = s.Panel;
    return b;
}

void storeLeftWidth(int width, const QString& section)
{
    WriteIniValue(QString::fromLatin1(kStationFile), section, QStringLiteral("posSpileleft"), QString::number(width));
}

QString breakCaption(const QString& caption, int bytes)
{
    if (platform::toGbk(caption).size() <= bytes)
        return caption;
    // Walk whole characters (a surrogate pair is one), so no character is cut in two.
    int used = 0;
    // i counts UTF-16 units of the caption while used counts GBK bytes. With a limit of 12, seven
    // Chinese characters of two bytes each break after the sixth; eleven Latin letters and a
    // Chinese character break after the eleventh, since 11 + 2 exceeds 12.
    int i = 0;
    while (i < caption.size()) {
        const int len = caption.at(i).isHighSurrogate() && i + 1 < caption.size() ? 2 : 1;
        const int size = int(platform::toGbk(caption.mid(i, len)).size());
        if (used + size > bytes)
            break;
        used += size;
        i += len;
    }
    return caption.left(i) + QLatin1Char('\n') + caption.mid(i);
}

QString dishCaption(const Row& dish, bool PosPY, bool showPrice)
{
    QString name = dish.text(QStringLiteral("C_Name"));
    if (PosPY) {
        // The column is checked first, so rows from a query without E_Name can be used too.
        const QString second = dish.has(QStringLiteral("E_Name")) ? dish.text(QStringLiteral("E_Name")) : QString();
        if (!second.isEmpty())
            name = second;
    }
    QString caption = breakCaption(name);
    // Added after the break, so the price does not count towards the bytes of the name.
    if (showPrice)
        caption += QStringLiteral("\n\n￥") + dish.money(QStringLiteral("UPrice1")).toString();
    return caption;
}

QList<DishKey> dishKeys(const Rows& dishes, bool PosPY, bool showPrice)
{
    QList<DishKey> keys;
    keys.reserve(dishes.size());
    for (const Row& d : dishes) {
        DishKey k;
        k.kind = d.flag(QStringLiteral("isGQ")) ? DishKey::Kind::SoldOut : DishKey::Kind::Dish;
        k.caption = dishCaption(d, PosPY, showPrice);
        k.code = d.text(QStringLiteral("C_ID"));
        k.pictureKey = d.integer(QStringLiteral("Aut_ID"));
        keys.append(k);
    }
    return keys;
}

QList<DishKey> setMealKeys(const Rows& setMeals)
{
    QList<DishKey> keys;
    keys.reserve(setMeals.size());
    // Set-meal names are passed on unbroken, unlike the captions of dishes and specials.
    for (const Row& m : setMeals)
        keys.append({DishKey::Kind::SetMeal, m.text(QStringLiteral("TName")), m.text(QStringLiteral("T_ID")),
                     m.integer(QStringLiteral("Aut_ID"))});
    return keys;
}

QList<DishKey> specialKeys(const Rows& specials)
{
    QList<DishKey> keys;
    keys.reserve(specials.size());
    // A special takes its picture from the dish it refers to, not from its own row key.
    for (const Row& s : specials)
        keys.append({DishKey::Kind::Special, breakCaption(s.text(QStringLiteral("C_Name"))), s.text(QStringLiteral("C_ID")),
                     s.integer(QStringLiteral("B_ChuPinAut_ID"))});
    return keys;
}

Rows loadTopCategories(Db& db)
{
    // A null isMertic counts as no ingredient. The code length is tested on the loaded rows, where
    // two means characters and not bytes.
    Rows all = db.query(QStringLiteral("SELECT * FROM B_ChuPinType WHERE COALESCE(isMertic, 0) <> 1 ORDER BY ID"));
    Rows top;
    for (const Row& r : all)
        if (r.text(QStringLiteral("ID")).size() == 2)
            top.append(r);
    return top;
}

Rows loadCategoryBranch(Db& db, const QString& code)
{
    // An empty code would turn the pattern into a bare "%" and bring back every category.
    if (code.isEmpty())
        return {};
    // Wildcards inside the code are escaped and only the appended "%" is active, which makes this
    // a pure prefix search.
    return db.query(QStringLiteral("SELECT * FROM B_ChuPinType WHERE ID LIKE :code ESCAPE '!' ORDER BY ID"),
                    {{":code", core::escapeLike(code) + QLatin1Char('%')}});
}

Rows subCategoriesOf(const Rows& branch)
{
    Rows subs;
    // A branch of one row has nothing below it, so the result is empty whatever the length of that
    // row's code.
    if (branch.size() < 2)
        return subs;
    for (const Row& r : branch)
        if (r.text(QStringLiteral("ID")).size() > 2)
            subs.append(r);
    return subs;
}

Rows loadPosSetMeals(Db& db)
{
    return db.query(QStringLiteral("SELECT * FROM B_TaoCan WHERE COALESCE(isStop, 0) = 0 ORDER BY Aut_ID"));
}

std::optional<Rows> loadCookingWays(Db& db, qint64 dishKey, bool ownWaysOnly)
{
    // A dish's own ways replace the general list and are not mixed with it. Without own ways,
    // ownWaysOnly decides between hiding the row and the general list. With no dish chosen the
    // general list is returned even under ownWaysOnly.
    if (dishKey != 0) {
        Rows own = db.query(QStringLiteral("SELECT J_ID, JGWay, JPrice FROM B_ChuPinJGWay WHERE B_ChuPinAut_ID = :k ORDER BY Aut_ID"),
                            {{":k", dishKey}});
        if (!own.isEmpty())
            return own;
        if (ownWaysOnly)
            return std::nullopt;
    }
    return db.query(QStringLiteral("SELECT J_ID, JGWay, JPrice FROM B_JGWay ORDER BY Aut_ID"));
}

Rows loadCodePageDishes(Db& db)
{
    return db.query(QStringLiteral("SELECT * FROM B_ChuPin WHERE COALESCE(isMertic, 0) <> 1 ORDER BY C_ID"));
}

QList<int> searchCodePage(const Rows& rows, const QString& typed)
{
    // The hits are indexes into rows, so they hold only as long as the caller keeps that same list
    // in the same order.
    QList<int> hits;
    for (int i = 0; i < rows.size(); ++i) {
        if (typed.isEmpty() || rows[i].text(QStringLiteral("C_ID")).startsWith(typed, Qt::CaseInsensitive)
            || rows[i].text(QStringLiteral("JianPin")).startsWith(typed, Qt::CaseInsensitive))
            hits.append(i);
    }
    return hits;
}

PictureFolder::PictureFolder(const QString& programDir, const QString& imgFile, const QString& sub)
{
    // Each early return leaves the object empty, and find then answers with an empty path; a
    // missing folder is no error.
    if (imgFile.isEmpty())
        return;
    const QString pictures = entryInAnyCase(programDir, imgFile);
    const QString folder = pictures.isEmpty() ? QString() : entryInAnyCase(pictures, sub);
    if (folder.isEmpty())
        return;
    m_dir = folder;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.bmp"), QStringLiteral("*.BMP"), QStringLiteral("*.Bmp")},
                                                           QDir::Files);
    // Names are stored in lower case to match the lookup in find. Files whose names differ only in
    // case share one entry, and the last one listed stays.
    for (const QFileInfo& f : files)
        m_files.insert(f.fileName().toLower(), {f.filePath(), f.lastModified().toMSecsSinceEpoch()});
}

PictureFolder::Picture PictureFolder::find(qint64 key) const
{
    if (key <= 0 || m_dir.isEmpty())
        return {};
    // Only the file name of the built path is used as the key; the path returned is the one found
    // on disk, with its real letter case.
    return m_files.value(QFileInfo(core::picturePath(m_dir, QString::number(key))).fileName().toLower());
}

PosBillData loadPosBill(Db& db, const QString& BNo)
{
    PosBillData d;
    const qint64 key = tableservice::openBillKey(db, BNo);
    if (key == 0)
        return d;
    // The row is read separately from the key, so it can still be absent. Lines are loaded only
    // once there is a header, so a result without a header has no lines either.
    d.header = db.one(QStringLiteral("SELECT * FROM XFMaster WHERE Aut_ID = :k"), {{":k", key}});
    if (d.header)
        d.lines = tableservice::loadAllBillLines(db, key);
    return d;
}

LineKind lineKindOf(bool isTaoCan, qint64 B_TaoCanAut_ID, const QString& C_Name)
{
    // The flag is tested first, so a line carrying it is a SetMeal even when it also has a
    // set-meal key or the marker in its name.
    if (isTaoCan)
        return LineKind::SetMeal;
    // Either sign is enough: a line with key 0 is still a part when its name contains the marker.
    if (B_TaoCanAut_ID != 0 || C_Name.contains(QStringLiteral("[套餐]")))
        return LineKind::SetMealPart;
    return LineKind::Dish;
}

} // namespace frontdesk
