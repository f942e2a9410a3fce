/*
 * Turns the options row and a few related tables into one SysOption, and writes back an accounting
 * month that has run out and default rows that are missing. loadSysOption copies the columns
 * through small typed readers that go through need, so an absent column ends the load with a
 * DbError instead of a silent default. The program kind and isMaster decide which columns are
 * asked for. The order matters: the row's key is taken early because the later updates aim at it,
 * and L_ID must be filled before the branch is looked up by it.
 */
#include "core/logic/Options.h"
#include "core/logic/BillCalc.h"
#include "core/logic/Errors.h"
#include "core/logic/MifareCard.h"
#include "core/logic/Secrets.h"
#include "core/logic/StartUp.h"
#include "platform/logic/ProgramFolder.h"

namespace core {

namespace {

// A column the options row lacks means the catalog is older than the program; the text
// carries "not found" so the error handler adds its hint to repair the catalog.
QVariant need(const Row& row, const QString& column)
{
    if (!row.has(column))
        throw DbError(QStringLiteral("S_Option 字段 %1 not found").arg(column));
    // Only absence is an error here. A column that is there but NULL goes on to the readers below,
    // where txt, num and bit make it empty text, 0 and off.
    return row.value(column);
}
QString txt(const Row& r, const QString& c) { return need(r, c).toString(); }
int num(const Row& r, const QString& c) { return need(r, c).toInt(); }
bool bit(const Row& r, const QString& c) { return need(r, c).toInt() != 0; }
Money money(const Row& r, const QString& c) { return Money::fromVariant(need(r, c)); }
QDateTime when(const Row& r, const QString& c) { return parseDbDateTime(need(r, c)); }

// Card keys are stored sealed (older data: enciphered or plain); one that this site cannot
// open is left empty rather than stopping the start-up, since only the card functions need
// it. The log says which one, so the site knows to enter it again (a catalog moved from
// another site, a lost key file).
QString cardKey(ProgramKind kind, const QString& where, const QString& stored)
{
    try {
        return openStoredKey(stored);
    } catch (const Error& e) {
        // Writing the log can fail as well, and that failure is dropped: the caller gets the empty
        // key either way and the load goes on.
        try {
            writeErrorLog(kind, QStringLiteral("%1 无法用本站点的密钥打开，已按空值处理：%2")
                                    .arg(where, e.text()));
        } catch (const Error&) {
        }
        return QString();
    }
}

} // namespace

void loadSysOption(Db& d, SysOption& o, ProgramKind kind, bool isMaster, const QDate& today)
{
    // A column read under one of these two flags may be absent for the other programs without
    // stopping them, and its field then keeps what the object already held. Moving such a read out
    // of its condition makes the column a requirement for every program.
    const bool back = kind == ProgramKind::Corvane;
    const bool quillet = kind == ProgramKind::Quillet;

    const auto optionRow = d.one(QStringLiteral("SELECT * FROM S_Option ORDER BY Aut_ID"));
    if (!optionRow)
        throw DbError(QStringLiteral("系统参数表 S_Option 没有记录"));
    const Row& r = *optionRow;
    const qint64 optionKey = r.integer(QStringLiteral("Aut_ID"));

    o.CompanyName = txt(r, QStringLiteral("CompanyName"));
    o.CompanyAddr = txt(r, QStringLiteral("CompanyAddr"));
    o.CompanyTel = txt(r, QStringLiteral("CompanyTel"));
    o.CompanyFax = txt(r, QStringLiteral("CompanyFax"));
    o.CompanyPostCode = txt(r, QStringLiteral("CompanyPostCode"));
    o.CompanyFMan = txt(r, QStringLiteral("CompanyFMan"));
    o.CompanyCardNo = txt(r, QStringLiteral("CompanyCardNo"));
    o.CompanyBank = txt(r, QStringLiteral("CompanyBank"));
    o.CompanyBankNo = txt(r, QStringLiteral("CompanyBankNo"));
    o.CompanyBankAddr = txt(r, QStringLiteral("CompanyBankAddr"));
    o.CompanyRemark = txt(r, QStringLiteral("CompanyRemark"));
    o.DotNum = num(r, QStringLiteral("DotNum"));
    o.moLin = txt(r, QStringLiteral("moLin"));
    o.moLinMode = roundingMode(o.moLin);

    o.DoubleColor = num(r, QStringLiteral("DoubleColor"));
    o.RowHeight = num(r, QStringLiteral("RowHeight"));
    o.FooterColor = num(r, QStringLiteral("FooterColor"));
    o.FixColor = num(r, QStringLiteral("FixColor"));
    o.isMulitGoods = bit(r, QStringLiteral("isMulitGoods"));
    o.isShenHePrint = bit(r, QStringLiteral("isShenHePrint"));
    o.orderHour = money(r, QStringLiteral("orderHour"));
    o.orderOverMinuter = money(r, QStringLiteral("orderOverMinuter"));
    o.disFAAut_ID = num(r, QStringLiteral("disFAAut_ID"));
    o.XFAut_ID = num(r, QStringLiteral("XFAut_ID"));
    o.TCWay = txt(r, QStringLiteral("TCWay"));
    o.isClearRoom = bit(r, QStringLiteral("isClearRoom"));
    o.isBillMan = bit(r, QStringLiteral("isBillMan"));
    o.isCFPrint = bit(r, QStringLiteral("isCFPrint"));
    o.isLog = bit(r, QStringLiteral("isLog"));
    o.isPreview = bit(r, QStringLiteral("isPreview"));
    o.GathClass = bit(r, QStringLiteral("GathClass"));
    o.GathMD = bit(r, QStringLiteral("GathMD"));

    o.BeginDate = when(r, QStringLiteral("BeginDate"));
    o.EndDate = when(r, QStringLiteral("EndDate"));

    o.ShowIcon = bit(r, QStringLiteral("ShowIcon"));
    o.MultChuPin = bit(r, QStringLiteral("MultChuPin"));
    o.ReCardNo = bit(r, QStringLiteral("ReCardNo"));
    o.PosMoney = bit(r, QStringLiteral("PosMoney"));
    // The back office accepts a catalog without this column and leaves the field alone; for the
    // other programs the same gap is an error.
    if (!back || r.has(QStringLiteral("readCarLogin")))
        o.readCarLogin = bit(r, QStringLiteral("readCarLogin"));
    o.PosPY = bit(r, QStringLiteral("PosPY"));
    o.GathLW = bit(r, QStringLiteral("GathLW"));
    o.refreshTime = num(r, QStringLiteral("refreshTime"));
    o.TicketNum = num(r, QStringLiteral("TicketNum"));
    o.JYDiscount = bit(r, QStringLiteral("JYDiscount"));
    o.RoomTime = num(r, QStringLiteral("RoomTime"));
    if (back) {
        o.Skin = num(r, QStringLiteral("Skin"));
        o.OpenBox = txt(r, QStringLiteral("OpenBox"));
        o.BoxFile = txt(r, QStringLiteral("BoxFile"));
    }
    // The column itself must exist, since txt runs before cardKey and outside its try; only a
    // value that cannot be opened ends up empty.
    o.empCardPWD = cardKey(kind, QStringLiteral("S_Option.empCardPWD"), txt(r, QStringLiteral("empCardPWD")));
    o.vipCardPwd = cardKey(kind, QStringLiteral("S_Option.vipCardPwd"), txt(r, QStringLiteral("vipCardPwd")));
    o.loginmode = txt(r, QStringLiteral("loginmode"));
    o.PLoginmode = txt(r, QStringLiteral("PLoginmode"));
    o.MangerMIMA = bit(r, QStringLiteral("MangerMIMA"));
    if (!quillet)
        o.RoomMinuter = num(r, QStringLiteral("RoomMinuter"));
    if (back) {
        o.DLRefreshTime = num(r, QStringLiteral("DLRefreshTime"));
        o.CBRefreshTime = num(r, QStringLiteral("CBRefreshTime"));
    }
    o.TCReadCard = bit(r, QStringLiteral("TCReadCard"));
    if (!quillet) {
        o.isTCYC = bit(r, QStringLiteral("isTCYC"));
        o.ZFZHCB = bit(r, QStringLiteral("ZFZHCB"));
        o.BFTDL = bit(r, QStringLiteral("BFTDL"));
        o.ZDTDL = bit(r, QStringLiteral("ZDTDL"));
        o.itVerson = money(r, QStringLiteral("itVerson"));
    }

    if (!isMaster)
        o.L_ID = txt(r, QStringLiteral("L_ID"));

    if (back) {
        o.buttonWidth = num(r, QStringLiteral("buttonWidth"));
        o.buttonHeight = num(r, QStringLiteral("buttonHeight"));
        // Zero, also from a NULL column, counts as no size set: width 0 becomes 70 and height 0
        // becomes 60, while a width of 90 stays 90.
        if (o.buttonWidth == 0)
            o.buttonWidth = 70;
        if (o.buttonHeight == 0)
            o.buttonHeight = 60;
    }
    // This runs for every program: Quillet does not read the column, so its initial 0 becomes 1
    // here, as a stored 0 does elsewhere.
    if (o.RoomMinuter == 0)
        o.RoomMinuter = 1;
    o.TCMangerMIRemark = bit(r, QStringLiteral("TCMangerMIRemark"));

    if (r.has(QStringLiteral("imgFile")))
        o.imgFile = r.text(QStringLiteral("imgFile"));
    // The folder from the row counts only where the sample marker exists; everywhere else the
    // fixed name replaces it, whatever the row says.
    if (!platform::markerExists(QStringLiteral("sample")))
        o.imgFile = QStringLiteral("img");

    // The accounting month follows the calendar: once its end has passed it moves to the
    // month of today. Only the back office rolls it; the front desks just read it.
    if (back && (!o.EndDate.isValid() || today > o.EndDate.date())) {
        // The move goes straight to the month of today, however many were missed. With an end of
        // 31 January and today 12 April the range becomes 1 to 30 April. The end is stored as
        // midnight of the last day, but the test above compares dates only, so 30 April still
        // belongs to the month and 1 May starts the next.
        const QDate first(today.year(), today.month(), 1);
        const QDate last(today.year(), today.month(), today.daysInMonth());
        d.exec(QStringLiteral("UPDATE S_Option SET BeginDate = :b, EndDate = :e WHERE Aut_ID = :id"),
               {{QStringLiteral(":b"), QDateTime(first, QTime(0, 0))},
                {QStringLiteral(":e"), QDateTime(last, QTime(0, 0))},
                {QStringLiteral(":id"), optionKey}});
        o.BeginDate = QDateTime(first, QTime(0, 0));
        o.EndDate = QDateTime(last, QTime(0, 0));
    }

    // Empty tables get their default row, and the option points to it. The object keeps the
    // key read above until the next load.
    {
        // One transaction covers both seeds, so a default row and the option pointing to it are
        // stored together. Unlike the month, this is done by every program kind, and a table with
        // at least one row is left as it is.
        Transaction tx(d);
        if (d.scalar(QStringLiteral("SELECT COUNT(*) FROM B_XF")).toInt() == 0) {
            const qint64 key = d.insert(
                QStringLiteral("INSERT INTO B_XF (X_ID, XWay, XType) VALUES (:id, :way, :type) "
                               "RETURNING Aut_ID"),
                {{QStringLiteral(":id"), QStringLiteral("00")},
                 {QStringLiteral(":way"), QStringLiteral("默认消费")},
                 {QStringLiteral(":type"), QStringLiteral("正常消费")}});
            d.exec(QStringLiteral("UPDATE S_Option SET XFAut_ID = :k WHERE Aut_ID = :id"),
                   {{QStringLiteral(":k"), key}, {QStringLiteral(":id"), optionKey}});
        }
        if (d.scalar(QStringLiteral("SELECT COUNT(*) FROM disFA")).toInt() == 0) {
            const qint64 key = d.insert(
                QStringLiteral("INSERT INTO disFA (disName, discount) VALUES (:name, :disc) "
                               "RETURNING Aut_ID"),
                {{QStringLiteral(":name"), QStringLiteral("不折扣")},
                 {QStringLiteral(":disc"), QVariant::fromValue(Money::fromInt(1))}});
            d.exec(QStringLiteral("UPDATE S_Option SET disFAAut_ID = :k WHERE Aut_ID = :id"),
                   {{QStringLiteral(":k"), key}, {QStringLiteral(":id"), optionKey}});
        }
        tx.commit();
    }

    // Cleared first, so a reload into a used object cannot keep an old true; for a master it stays
    // false.
    o.isChain = false;
    if (!isMaster) {
        // The branch is matched by its name against the L_ID text. When no row matches, isGoods,
        // isStock and isCuXiao keep what they held, which is true in a fresh object.
        const auto branch = d.one(QStringLiteral("SELECT * FROM L_FD WHERE L_Name = :name ORDER BY Aut_ID"),
                                  {{QStringLiteral(":name"), o.L_ID}});
        const bool found = branch.has_value();
        if (found) {
            o.isGoods = branch->flag(QStringLiteral("isGoods"));
            o.isStock = branch->flag(QStringLiteral("isStock"));
            o.isCuXiao = branch->flag(QStringLiteral("isCuXiao"));
            o.L_Name = branch->text(QStringLiteral("L_Name"));
        }
        const auto vip = d.one(QStringLiteral("SELECT * FROM P_VIPSet ORDER BY Aut_ID"));
        // These defaults decide the case without a P_VIPSet row: fdSelf off and an empty useState
        // lead to isChain true below.
        bool fdSelf = false;
        QString useState;
        if (vip) {
            o.DServer = vip->text(QStringLiteral("DServer"));
            o.DUser = vip->text(QStringLiteral("DUser"));
            o.DPwd = cardKey(kind, QStringLiteral("P_VIPSet.DPwd"), vip->text(QStringLiteral("DPwd")));
            o.DPort = vip->isNull(QStringLiteral("DPort"))
                          ? QString()
                          : QString::number(vip->integer(QStringLiteral("DPort")));
            fdSelf = vip->flag(QStringLiteral("isFDSelf"));
            useState = vip->text(QStringLiteral("UseState"));
        }
        // With isFDSelf on, isChain stays false. Otherwise it is true, unless UseState has the one
        // value tested here and the branch row is missing or has another TType. Testing found
        // first also keeps branch from being read when it holds no row.
        if (!fdSelf) {
            o.isChain = true;
            if (useState == QStringLiteral("自营店可用")
                && (!found || branch->text(QStringLiteral("TType")) != QStringLiteral("直营分店")))
                o.isChain = false;
        }
    }
}

} // namespace core
