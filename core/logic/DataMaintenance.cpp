#include "core/logic/DataMaintenance.h"

#include "core/logic/DataModule.h"
#include "core/logic/Errors.h"
#include "core/logic/ProgramIni.h"
#include "core/logic/UserRights.h"
#include "platform/logic/ProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace core {

namespace {

// Documents, journals and logs: what a day of business writes.
const char* const kBusinessTables[] = {
    "XFMaster", "XFDetail", "XFDetailTmp", "XFPayList", "XFCardDebit", "XFRoom", "XFDTRoom", "XFTicket",
    "XFlwList", "XFTime", "XFSongCan", "C_Order", "C_OrderRoom", "C_OrderMenu", "C_OrderMan",
    "tmp_MDRoom", "Y_KFMessage", "Y_SKDJ", "C_GuaZhang", "S_PosClass", "BillMaster", "BillDetail",
    "S_StoreSum", "tmpBOMStore", "P_VIPMoney", "B_ClientRecordUse", "C_JSCF", "C_JSCFDetail",
    "S_Log", "S_PrintList", "Rep_Tmp",
};

// What the restaurant keeps between days.
const char* const kMasterTables[] = {
    "B_ChuPin", "B_ChuPinType", "B_ChuPinBOM", "B_ChuPinJGWay", "B_JGWay", "B_JG", "B_TaoCan",
    "B_TaoCanBOM", "B_TaoCanType", "B_ChuPinPrint", "B_MRTJ", "B_LW", "B_Employee", "B_Address",
    "B_AddressTel", "B_Client", "B_ClientList", "B_ClientXY", "Y_KFClient", "B_Store", "B_Vendor",
    "B_VendorType", "B_Area", "B_GoodsUnit", "B_Ticket",
};

// Tables a restored file must have to pass for a catalog of this system.
const char* const kCatalogTables[] = {"S_Option", "D_BID", "B_Model", "B_User", "B_UMRight",
                                      "XFMaster", "S_Log"};

// Options a repair carries from the old catalog; the rest take the template's values.
const char* const kCarriedOptions[] = {
    "CompanyName", "CompanyAddr", "CompanyTel", "CompanyFax", "CompanyPostCode", "CompanyFMan",
    "CompanyCardNo", "CompanyBank", "CompanyBankNo", "CompanyBankAddr", "CompanyRemark", "DotNum",
    "moLin", "FixColor", "DoubleColor", "FooterColor", "RowHeight", "isMulitGoods",
    "isShenHePrint", "OrderHour", "orderOverMinuter", "disFAAut_ID", "XFAut_ID", "TcWay",
    "isClearRoom", "isBillMan", "isCFPrint", "BeginDate", "EndDate", "refreshTime",
    "DLRefreshTime", "CBRefreshTime", "empCardPWD", "OpenBox", "vipCardPwd", "loginmode",
    "PLoginmode",
};

const char* const kRightColumns[] = {"bBrower", "bAdd",    "bSave", "bDelete", "bPrint", "bEditPrint",
                                     "bExcel",  "bShenHe", "bRed",  "bStop",   "bExec"};

const QString kNetworkRefusal = QStringLiteral("网络版不可以使用此功能，请在数据服务器里进行操作！");
const QString kNetworkBackupRefusal =
    QStringLiteral("网络版不可以使用此功能，请在数据服务器里进行数据备份，恢复操作！");
const QString kHeldElsewhere =
    QStringLiteral("本机另有程序正在使用帐套，请先退出其他程序（前台、快餐等）再操作！");

bool isPlainName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

void emptyTables(Db& db, const char* const* tables, int n)
{
    for (int i = 0; i < n; ++i) {
        const QString t = QString::fromLatin1(tables[i]);
        if (db.hasTable(t))
            db.exec(QStringLiteral("DELETE FROM %1").arg(db.checkedTable(t)));
    }
}

Rows clearBusiness(Db& db)
{
    Transaction tx(db);
    emptyTables(db, kBusinessTables, int(std::size(kBusinessTables)));
    // The journals behind them are gone, so the balances would not add up any more.
    db.exec(QStringLiteral("UPDATE B_Client SET YMoney = 0, GZTotal = 0, XFTotal = 0, RecordTotal = 0"));
    tx.commit();
    return {};
}

Rows clearEverything(Db& db)
{
    Transaction tx(db);
    clearBusiness(db);
    emptyTables(db, kMasterTables, int(std::size(kMasterTables)));
    tx.commit();
    return {};
}

Rows clearForRepair(Db& db)
{
    Transaction tx(db);
    clearEverything(db);
    db.exec(QStringLiteral("UPDATE D_BID SET LastID = 0"));
    tx.commit();
    return {};
}

void requireSingleMachine(TDM& dm, const QString& refusal)
{
    if (isNetworkMode() || !dm.DBCon || !dm.DBCon->isSqlite() || dm.catalogName.isEmpty())
        throw UserError(refusal);
}

QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmss"));
}

// A file beside `target` that nothing else uses.
QString scratchBeside(const QString& target, const QString& what)
{
    return target + QLatin1Char('.') + what + QLatin1Char('-')
         + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

void removeDbFile(const QString& file)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

// Replaces `to` by `from` in one step (the old file, if any, goes).
bool renameOver(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
    return !ec;
}

// Waits until what was written to the file or folder is on the disk. A rename is only as
// safe as this: without it a power cut may leave the new name on a file whose contents
// never reached the disk, and the old file already gone.
bool flushToDisk(const QString& path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// `from` (complete) takes the place of `to`, so that after a power cut either the old or
// the new file stands there whole.
bool replaceDurably(const QString& from, const QString& to)
{
    if (!flushToDisk(from, false) || !renameOver(from, to))
        return false;
    // The rename itself lives in the folder.
    flushToDisk(QFileInfo(to).absolutePath(), true);
    return true;
}

// Keeps every other connection of this machine away from a catalog while it is replaced.
// A connection that is open elsewhere keeps the catalog in WAL mode; leaving WAL needs the
// file to itself, so the switch answers whether anyone else has it open. The exclusive lock
// then keeps newcomers out until release.
class CatalogHold
{
public:
    explicit CatalogHold(Db& db) : m_db(db)
    {
        m_db.execStored(QStringLiteral("PRAGMA busy_timeout = 0"));
        try {
            const QString mode = m_db.scalar(QStringLiteral("PRAGMA journal_mode = DELETE")).toString();
            if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
                throw DbError(mode);
            m_db.execStored(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
            // In exclusive locking mode the lock the transaction takes outlives its commit.
            ExclusiveTransaction(m_db).commit();
        } catch (const DbError&) {
            restore();
            throw UserError(kHeldElsewhere);
        }
    }
    ~CatalogHold()
    {
        if (!m_released)
            restore();
    }
    CatalogHold(const CatalogHold&) = delete;
    CatalogHold& operator=(const CatalogHold&) = delete;
    // The file under this connection was replaced and the connection reopened.
    void released() { m_released = true; }

private:
    void restore()
    {
        try {
            m_db.execStored(QStringLiteral("PRAGMA locking_mode = NORMAL"));
            m_db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
            m_db.scalar(QStringLiteral("PRAGMA journal_mode = WAL"));
            m_db.execStored(QStringLiteral("PRAGMA busy_timeout = 15000"));
        } catch (const Error&) {
        }
    }

    Db& m_db;
    bool m_released = false;
};

// Throws UserError unless `file` is a sound catalog of this system. Opened on a copy only:
// opening sets the journal mode, which would change the file.
void checkCatalogFile(const QString& file)
{
    QString why;
    {
        std::unique_ptr<Db> db;
        try {
            db = Db::openSqlite(file);
            const QString check = db->scalar(QStringLiteral("PRAGMA integrity_check")).toString();
            if (check.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
                why = QStringLiteral("文件已损坏（%1）").arg(check);
            else
                for (const char* t : kCatalogTables)
                    if (!db->hasTable(QString::fromLatin1(t))) {
                        why = QStringLiteral("文件中没有数据表 %1").arg(QString::fromLatin1(t));
                        break;
                    }
        } catch (const DbError& e) {
            why = e.text();
        }
    }
    if (!why.isEmpty())
        throw UserError(QStringLiteral("所选文件不是本系统的帐套备份：%1").arg(why));
}

// Puts the complete catalog `fresh` in the place of the one `holder` is open on (and holds):
// the old file is moved aside, the new one moved in, the old one deleted; a failing step
// moves the old one back. The connection is reopened on the new file.
void swapIn(Db& holder, CatalogHold& hold, const QString& fresh)
{
    const QString live = holder.databaseName();
    const QString aside = scratchBeside(live, QStringLiteral("old"));
    // On the disk before the old file moves: a power cut in between leaves both whole.
    if (!flushToDisk(fresh, false))
        throw UserError(QStringLiteral("无法写入新帐套文件 %1").arg(fresh));
    if (!renameOver(live, aside))
        throw UserError(QStringLiteral("无法移开原帐套文件 %1").arg(live));
    if (!renameOver(fresh, live)) {
        renameOver(aside, live);
        throw UserError(QStringLiteral("无法放入新帐套文件 %1").arg(live));
    }
    flushToDisk(QFileInfo(live).absolutePath(), true);
    // The hold stays on the old file's inode until the connection closes.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(live + QLatin1String(suffix));
    holder.reopen();
    hold.released();
    removeDbFile(aside);
}

// The copy of `source` that a restore checks and swaps in, beside `live`.
QString stagedCopy(const QString& source, const QString& live)
{
    if (!QFileInfo(source).isFile())
        throw UserError(QStringLiteral("找不到备份文件 %1").arg(source));
    const QString staged = scratchBeside(live, QStringLiteral("restore"));
    if (!QFile::copy(source, staged)) {
        QFile::remove(staged);
        throw UserError(QStringLiteral("无法读取备份文件 %1").arg(source));
    }
    try {
        checkCatalogFile(staged);
    } catch (...) {
        removeDbFile(staged);
        throw;
    }
    return staged;
}

void restoreInto(Db& target, const QString& source)
{
    const QString live = target.databaseName();
    CatalogHold hold(target);
    const QString staged = stagedCopy(source, live);
    try {
        swapIn(target, hold, staged);
    } catch (...) {
        removeDbFile(staged);
        throw;
    }
}

void writeBackup(Db& db, const QString& file)
{
    const QFileInfo info(file);
    if (!QDir().mkpath(info.absolutePath()))
        throw UserError(QStringLiteral("备份失败！\n无法建立文件夹 %1").arg(info.absolutePath()));
    // VACUUM INTO refuses an existing file: the backup goes to a fresh name and replaces
    // the chosen file only when it is complete.
    const QString part = scratchBeside(info.absoluteFilePath(), QStringLiteral("part"));
    try {
        db.exec(QStringLiteral("VACUUM INTO :file"), {{QStringLiteral(":file"), part}});
    } catch (const DbError& e) {
        removeDbFile(part);
        throw UserError(QStringLiteral("备份失败！\n%1").arg(e.text()));
    }
    if (!replaceDurably(part, info.absoluteFilePath())) {
        removeDbFile(part);
        throw UserError(QStringLiteral("备份失败！\n无法写入 %1").arg(info.absoluteFilePath()));
    }
}

struct UpgradeRow
{
    QString name;
    bool emptyFirst = false;
};

QList<UpgradeRow> upgradeRows(TDM& dm)
{
    if (!dm.OEMCon)
        dm.openOEM();
    QList<UpgradeRow> out;
    for (const Row& r : dm.OEMCon->query(
             QStringLiteral("SELECT Name, isDelete FROM UpGradeTable ORDER BY OrderNum, Aut_ID")))
        out.append({r.text(QStringLiteral("Name")).trimmed(), r.flag(QStringLiteral("isDelete"))});
    return out;
}

// The copy into the attached new catalog "upg", on the old catalog's connection.
void copyTables(Db& db, const QList<UpgradeRow>& rows, const RepairProgress& progress, int& step, int total)
{
    for (const UpgradeRow& row : rows) {
        // Only the catalog's own tables reach the statements: a name the catalog lacks is
        // skipped, as is anything that is not a plain name.
        if (!isPlainName(row.name) || !db.hasTable(row.name)) {
            if (progress.overall)
                progress.overall(++step, total);
            continue;
        }
        const QString t = db.checkedTable(row.name);
        const QStringList cols = db.columns(t);
        if (progress.columns)
            progress.columns(0, int(cols.size()));
        QStringList list;
        for (const QString& c : cols) {
            list << db.checkedColumn(t, c);
            if (progress.columns)
                progress.columns(int(list.size()), int(cols.size()));
        }
        const QString joined = list.join(QLatin1Char(','));
        try {
            Savepoint sp(db);
            if (row.emptyFirst)
                db.exec(QStringLiteral("DELETE FROM upg.%1").arg(t));
            // The keys come along, so that every reference between the tables still holds.
            db.exec(QStringLiteral("INSERT INTO upg.%1 (%2) SELECT %2 FROM main.%1").arg(t, joined));
            sp.release();
        } catch (const DbError& e) {
            throw UserError(QStringLiteral("[%1]%2").arg(t, e.text()));
        }
        if (progress.overall)
            progress.overall(++step, total);
    }
}

// The unique indexes of the new catalog "upg" (the template's), read from its own schema.
QList<UniqueIndex> templateUniqueIndexes(Db& db)
{
    QList<UniqueIndex> out;
    for (const Row& r : db.query(QStringLiteral("SELECT name, tbl_name, sql FROM upg.sqlite_master "
                                                "WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"))) {
        const QString sql = r.text(QStringLiteral("sql")).simplified();
        const QString name = r.text(QStringLiteral("name"));
        if (!sql.startsWith(QLatin1String("CREATE UNIQUE"), Qt::CaseInsensitive) || !isPlainName(name))
            continue;
        UniqueIndex ix;
        ix.table = r.text(QStringLiteral("tbl_name"));
        for (const Row& c : db.query(QStringLiteral("PRAGMA upg.index_info(%1)").arg(name)))
            ix.columns << c.text(QStringLiteral("name"));
        const int where = int(sql.indexOf(QLatin1String(" WHERE "), 0, Qt::CaseInsensitive));
        if (where >= 0)
            ix.where = sql.mid(where + 7).trimmed();
        out << ix;
    }
    return out;
}

// The copy would stop at the first row that breaks a unique index of the new template with
// the driver's terse text; the operator hears every repeated value at once instead, and
// nothing has been copied yet.
void refuseRepeats(Db& db, const QList<UpgradeRow>& rows)
{
    QSet<QString> copied;
    for (const UpgradeRow& r : rows)
        copied.insert(r.name.toLower());
    QStringList lines;
    for (const UniqueIndex& ix : templateUniqueIndexes(db)) {
        if (!copied.contains(ix.table.toLower()) || !db.hasTable(ix.table))
            continue;
        bool columns = !ix.columns.isEmpty();
        for (const QString& c : ix.columns)
            columns = columns && db.hasColumn(ix.table, c);
        if (!columns)
            continue;
        const QString line = repeatedValuesLine(db, ix);
        if (!line.isEmpty())
            lines << line;
    }
    if (!lines.isEmpty())
        throw UserError(QStringLiteral("修复数据没有进行：以下资料应当唯一却有重复，请先修改或删除重复的行再修复。\n%1")
                            .arg(lines.join(QLatin1Char('\n'))));
}

// The print templates the new program lists itself (isSys), which the copy of an older
// catalog's B_MPrint would otherwise take away.
Rows templatePrints(Db& db)
{
    return db.query(QStringLiteral("SELECT Tag, FileName, FileTitle FROM upg.B_MPrint WHERE isSys = 1 ORDER BY Aut_ID"));
}

void keepTemplatePrints(Db& db, const Rows& prints)
{
    for (const Row& p : prints) {
        const Params key{{QStringLiteral(":tag"), p.value(QStringLiteral("Tag"))},
                         {QStringLiteral(":file"), p.value(QStringLiteral("FileName"))}};
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM upg.B_MPrint WHERE Tag = :tag AND FileName = :file"), key).toInt() > 0)
            continue;
        // A tag whose default the site chose keeps it.
        const bool hasDefault = db.scalar(QStringLiteral("SELECT COUNT(*) FROM upg.B_MPrint WHERE Tag = :tag AND isDefault = 1"),
                                          {key.first()})
                                    .toInt()
                              > 0;
        db.exec(QStringLiteral("INSERT INTO upg.B_MPrint (Tag, FileName, FileTitle, isDefault, isSys) "
                               "VALUES (:tag, :file, :title, :def, 1)"),
                {key[0], key[1], {QStringLiteral(":title"), p.value(QStringLiteral("FileTitle"))},
                 {QStringLiteral(":def"), hasDefault ? 0 : 1}});
    }
}

void carryNumbering(Db& db)
{
    for (const Row& r : db.query(QStringLiteral("SELECT BillType, LastID, uDate FROM main.D_BID")))
        db.exec(QStringLiteral("UPDATE upg.D_BID SET LastID = :last, uDate = :date WHERE BillType = :type"),
                {{QStringLiteral(":last"), r.value(QStringLiteral("LastID"))},
                 {QStringLiteral(":date"), r.value(QStringLiteral("uDate"))},
                 {QStringLiteral(":type"), r.value(QStringLiteral("BillType"))}});
}

void carryOptions(Db& db)
{
    const auto old = db.one(QStringLiteral("SELECT * FROM main.S_Option ORDER BY Aut_ID LIMIT 1"));
    if (!old)
        return;
    QStringList sets;
    Params params;
    for (const char* c : kCarriedOptions) {
        const QString name = QString::fromLatin1(c);
        if (!old->has(name))
            continue;
        const QString col = db.checkedColumn(QStringLiteral("S_Option"), name);
        sets << QStringLiteral("%1 = :%1").arg(col);
        params.append({QLatin1Char(':') + col, old->value(name)});
    }
    if (sets.isEmpty())
        return;
    db.exec(QStringLiteral("UPDATE upg.S_Option SET %1 WHERE Aut_ID = (SELECT MIN(Aut_ID) FROM upg.S_Option)")
                .arg(sets.join(QStringLiteral(", "))),
            params);
}

// Rights and balances of the new catalog, on its own connection.
void finishNewCatalog(Db& db)
{
    Transaction tx(db);
    RefillGroupRights(db);
    RefillUserRights(db);
    QStringList all;
    for (const char* c : kRightColumns)
        all << QStringLiteral("%1 = 1").arg(QString::fromLatin1(c));
    db.exec(QStringLiteral("UPDATE B_UMRight SET %1 WHERE U_ID IN (SELECT U_ID FROM B_User WHERE RType = 1)")
                .arg(all.join(QStringLiteral(", "))));
    db.exec(QStringLiteral("UPDATE B_UMRRight SET bBrower = 1 WHERE U_ID IN (SELECT U_ID FROM B_User WHERE RType = 1)"));
    db.exec(QStringLiteral("UPDATE B_Client SET YMoney = (SELECT SUM(p.CMoney) FROM P_VIPMoney p WHERE p.VIP = B_Client.C_ID) "
                           "WHERE EXISTS (SELECT 1 FROM P_VIPMoney p WHERE p.VIP = B_Client.C_ID)"));
    tx.commit();
    const QString check = db.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    if (check.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
        throw UserError(QStringLiteral("新帐套检查未通过：%1").arg(check));
}

} // namespace

QStringList repeatedValues(Db& db, const UniqueIndex& ix)
{
    // How many repeated values the refusal lists before it only counts the rest.
    constexpr int kListed = 20;
    const QString t = db.checkedTable(ix.table);
    QStringList cols;
    QStringList conditions;
    for (const QString& c : ix.columns) {
        cols << db.checkedColumn(t, c);
        conditions << cols.last() + QStringLiteral(" IS NOT NULL");
    }
    if (!ix.where.isEmpty())
        conditions << QLatin1Char('(') + ix.where + QLatin1Char(')');
    const QString list = cols.join(QStringLiteral(", "));
    const QString sql = QStringLiteral("SELECT %1, COUNT(*) AS kalo_rows FROM %2 WHERE %3 GROUP BY %1 "
                                       "HAVING COUNT(*) > 1 ORDER BY %1")
                            .arg(list, t, conditions.join(QStringLiteral(" AND ")));
    QStringList out;
    int more = 0;
    for (const Row& r : db.query(sql)) {
        if (out.size() >= kListed) {
            ++more;
            continue;
        }
        QStringList value;
        for (const QString& c : cols)
            value << r.text(c);
        out << QStringLiteral("%1（%2 行）").arg(value.join(QStringLiteral(" / "))).arg(r.integer(QStringLiteral("kalo_rows")));
    }
    if (more > 0)
        out << QStringLiteral("另有 %1 个").arg(more);
    return out;
}

int clearEmptyCardTexts(Db& db)
{
    if (!db.hasTable(QStringLiteral("B_Client")) || !db.hasColumn(QStringLiteral("B_Client"), QStringLiteral("CCIP")))
        return 0;
    return db.exec(QStringLiteral("UPDATE B_Client SET CCIP = NULL WHERE TRIM(CCIP) = ''"));
}

QString repeatedValuesLine(Db& db, const UniqueIndex& ix)
{
    const QStringList values = repeatedValues(db, ix);
    if (values.isEmpty())
        return {};
    return QStringLiteral("%1 的 %2%3：%4")
        .arg(ix.table, ix.columns.join(QStringLiteral("、")),
             ix.where.isEmpty() ? QString() : QStringLiteral("（") + ix.where + QStringLiteral(" 的行）"),
             values.join(QStringLiteral("、")));
}

QList<std::pair<QString, Procedure>> clearingRoutines()
{
    auto wrap = [](Rows (*fn)(Db&)) { return Procedure([fn](Db& db, const QVariantList&) { return fn(db); }); };
    return {{QStringLiteral("MP_ClearAccount"), wrap(clearEverything)},
            {QStringLiteral("MP_ClearAccount1"), wrap(clearBusiness)},
            {QStringLiteral("MP_ClearAccount2"), wrap(clearForRepair)}};
}

bool isNetworkMode()
{
    return platform::markerExists(QStringLiteral("net"));
}

void clearData(Db& db, bool masterToo)
{
    Transaction tx(db);
    callProcedure(db, masterToo ? QStringLiteral("MP_ClearAccount") : QStringLiteral("MP_ClearAccount1"), {0});
    db.exec(QStringLiteral("UPDATE B_CRoom SET iType = 1, BNo = ''"));
    tx.commit();
}

QString clearDataQuestion(bool masterToo)
{
    QString what = QStringLiteral("所有单据、收款记录、挂账、会员储值和积分流水、库存单据和库存、当班记录和日志");
    if (masterToo)
        what += QStringLiteral("，以及出品、套餐、员工、客户、会员、供应商、仓库、礼物和现金券等基本资料");
    return QStringLiteral("清除数据将删除%1，所有房台置为空闲。\n删除后不能恢复，确定要清除吗？").arg(what);
}

QString repairQuestion(TDM& dm)
{
    requireSingleMachine(dm, kNetworkRefusal);
    Db& db = *dm.DBCon;
    QSet<QString> carried;
    for (const UpgradeRow& r : upgradeRows(dm))
        carried.insert(r.name.toLower());
    // The repair carries these itself.
    for (const char* t : {"S_Option", "D_BID", "B_Model"})
        carried.insert(QString::fromLatin1(t).toLower());
    QStringList lost;
    QStringList tables = db.handle().tables(QSql::Tables);
    tables.sort(Qt::CaseInsensitive);
    for (const QString& t : tables) {
        if (t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) || carried.contains(t.toLower())
            || !isPlainName(t))
            continue;
        const qint64 n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(db.checkedTable(t))).toLongLong();
        if (n > 0)
            lost << QStringLiteral("%1（%2 行）").arg(t).arg(n);
    }
    const QString head = QStringLiteral("修复数据将用当前程序的数据模板重建帐套，把原帐套的资料复制过去，完成后程序退出。");
    if (lost.isEmpty())
        return head + QStringLiteral("\n确定要修复吗？");
    return head + QStringLiteral("\n以下数据表不在升级列表中，其中的资料将被删除：%1。\n确定要修复吗？")
                      .arg(lost.join(QStringLiteral("、")));
}

QString backupFileName(const QString& typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('.')))
        return name;
    return name + QStringLiteral(".cbt");
}

void backupDatabase(TDM& dm, const QString& file)
{
    requireSingleMachine(dm, kNetworkBackupRefusal);
    writeBackup(*dm.DBCon, file);
}

void restoreDatabase(TDM& dm, const QString& file)
{
    requireSingleMachine(dm, kNetworkBackupRefusal);
    restoreInto(*dm.DBCon, QFileInfo(file).absoluteFilePath());
}

void RepairDatabase(TDM& dm, const RepairProgress& progress)
{
    requireSingleMachine(dm, kNetworkRefusal);
    Db& db = *dm.DBCon;
    const QList<UpgradeRow> rows = upgradeRows(dm);
    const int total = int(rows.size()) + 2;
    int step = 0;
    if (progress.overall)
        progress.overall(++step, total);

    const QString templ = platform::programPath(QStringLiteral("Template/Template"));
    if (!QFileInfo(templ).isFile())
        throw UserError(QStringLiteral("找不到数据库模板 %1").arg(templ));
    const QString dataDir = platform::programPath(QStringLiteral("Data"));
    QDir().mkpath(dataDir);

    CatalogHold hold(db);
    const QString fresh = dataDir + QStringLiteral("/Tmp") + stamp();
    removeDbFile(fresh);
    if (!QFile::copy(templ, fresh))
        throw UserError(QStringLiteral("无法从模板建立新帐套 %1").arg(fresh));
    bool attached = false;
    try {
        {
            auto newDb = Db::openSqlite(fresh);
            callProcedure(*newDb, QStringLiteral("MP_ClearAccount2"), {0});
        }
        db.exec(QStringLiteral("ATTACH DATABASE :file AS upg"), {{QStringLiteral(":file"), fresh}});
        attached = true;
        clearEmptyCardTexts(db);
        refuseRepeats(db, rows);
        const Rows prints = templatePrints(db);
        {
            Transaction tx(db);
            copyTables(db, rows, progress, step, total);
            keepTemplatePrints(db, prints);
            carryNumbering(db);
            carryOptions(db);
            tx.commit();
        }
        db.execStored(QStringLiteral("DETACH DATABASE upg"));
        attached = false;
        {
            auto newDb = Db::openSqlite(fresh);
            finishNewCatalog(*newDb);
        }
        swapIn(db, hold, fresh);
    } catch (...) {
        if (attached) {
            try {
                db.execStored(QStringLiteral("DETACH DATABASE upg"));
            } catch (const Error&) {
            }
        }
        removeDbFile(fresh);
        throw;
    }
    if (progress.overall)
        progress.overall(total, total);
}

void ListDatabaseTables(TDM& dm)
{
    if (!dm.DBCon)
        throw DbError(QStringLiteral("业务数据库尚未连接"));
    if (!dm.OEMCon)
        dm.openOEM();
    QStringList tables;
    for (const QString& t : dm.DBCon->handle().tables(QSql::Tables))
        if (!t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            tables << t;
    Db& oem = *dm.OEMCon;
    Transaction tx(oem);
    oem.exec(QStringLiteral("DELETE FROM UpGradeTable"));
    int order = 0;
    for (const QString& t : tables)
        oem.exec(QStringLiteral("INSERT INTO UpGradeTable (OrderNum, Name, isDelete, Finish) VALUES (:n, :name, 0, 0)"),
                 {{QStringLiteral(":n"), ++order}, {QStringLiteral(":name"), t}});
    tx.commit();
}

void createLearnAccount(TDM& dm)
{
    requireSingleMachine(dm, kNetworkRefusal);
    if (dm.catalogName != QLatin1String("KaloDB101"))
        throw UserError(QStringLiteral("只有正式帐套可以创建学习帐套"));
    const QString learn = platform::programPath(QStringLiteral("BackUp/LearnDB"));
    QFile::remove(learn);
    writeBackup(*dm.DBCon, learn);
    const QString sample = platform::programPath(QStringLiteral("Data/KaloDBSample"));
    auto target = Db::openSqlite(sample);
    try {
        restoreInto(*target, learn);
    } catch (const UserError& e) {
        throw UserError(QStringLiteral("恢复失败！\n%1").arg(e.text()));
    }
}

QList<LearnAccountSet> learnAccountSets()
{
    QList<LearnAccountSet> out;
    bool ok = false;
    const int count = ReadIniValue(QStringLiteral("Account"), QStringLiteral("Account"), QStringLiteral("Count")).toInt(&ok);
    if (!ok)
        return out;
    auto read = [](const QString& section, const char* key) {
        const QString k = QString::fromLatin1(key);
        const QString v = ReadIniValue(QStringLiteral("Account"), section, k);
        return v == k ? QString() : v;   // a missing key reads as its own name
    };
    for (int i = 0; i < count; ++i) {
        const QString s = QString::number(i);
        out.append({read(s, "Name"), read(s, "file"), read(s, "image")});
    }
    return out;
}

void restoreLearnAccount(TDM& dm, const LearnAccountSet& set)
{
    try {
        requireSingleMachine(dm, kNetworkBackupRefusal);
        if (set.file.isEmpty() || set.file.contains(QLatin1String("..")))
            throw UserError(QStringLiteral("学习帐套文件名不正确"));
        restoreInto(*dm.DBCon, platform::programPath(QStringLiteral("Learn/") + set.file));
    } catch (const UserError& e) {
        throw UserError(QStringLiteral("恢复学习帐套失败！\n%1").arg(e.text()));
    }
    Db& db = *dm.DBCon;
    if (db.hasColumn(QStringLiteral("S_Option"), QStringLiteral("imgFile")))
        db.exec(QStringLiteral("UPDATE S_Option SET imgFile = :img WHERE Aut_ID = (SELECT MIN(Aut_ID) FROM S_Option)"),
                {{QStringLiteral(":img"), set.image}});
}

bool LearnAccountNotRun()
{
    return ReadRegistryValue(QStringLiteral("LearnAccountNotRun")) == QLatin1String("true");
}

void setLearnAccountNotRun(bool notRun)
{
    WriteRegistryValue(QStringLiteral("LearnAccountNotRun"), notRun ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace core
