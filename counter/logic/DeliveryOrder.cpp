/*
 * Turns caller-id events into status text, looks up a caller's earlier delivery or address by
 * telephone number, and places a delivery order as an unpaid bill with its delivery record. The
 * lookups are plain reads that feed the address entry. PlaceDeliveryOrder checks the sale, then
 * writes header, lines and delivery record in one transaction, in that order because the later
 * rows need the key the header insert returns. After a failure that is not a refusal it asks
 * whether the bill stands already, and logs and dumps the sale if it finds none.
 */
#include "counter/logic/DeliveryOrder.h"

#include "core/logic/Errors.h"
#include "tableservice/logic/BillLock.h"

#include <QDir>

namespace counter {

using core::Db;
using core::Money;
using core::UserError;

QString callerIdEventText(int code, qint64 firstParam)
{
    switch (code) {
    case 1: return QStringLiteral("检测到设备插入");
    case 2: return QStringLiteral("检测到设备拔出");
    case 3: return QStringLiteral("报警");
    case 10: return QStringLiteral("复位");
    case 11: return QStringLiteral("振铃");
    case 12: return QStringLiteral("摘机");
    case 13: return QStringLiteral("检测到线路悬空");
    case 14: return QStringLiteral("需要吗");
    case 15: return QStringLiteral("振铃取消");
    case 16: return QStringLiteral("线路电压事件");
    case 20: return QStringLiteral("UBOX_EVENT_STREAM_VOICE");
    case 21: return QStringLiteral("得到号码");
    case 22: {
        // The key comes as a character code: 53 is '5' and gives "得到按键5", while 65 is neither a
        // digit nor * or # and gives the error text.
        const bool digit = firstParam >= '0' && firstParam <= '9';
        if (digit || firstParam == '*' || firstParam == '#')
            return QStringLiteral("得到按键") + QChar(char16_t(firstParam));
        return QStringLiteral("得到按键错误");
    }
    case 23: return QStringLiteral("电话键抬起");
    case 24: return QStringLiteral("设备错误");
    default: return QStringLiteral("未定义的事件码");
    }
}

QString callerIdRawLine(quint16 handle, int code, const std::array<qint64, 4>& params)
{
    QString line = QStringLiteral("UBOX_HANDLE->%1++eventID->%2").arg(handle).arg(code);
    for (const qint64 p : params)
        line += QLatin1Char('+') + QString::number(p);
    return line;
}

std::optional<DeliveryRecord> lastDelivery(Db& db, const QString& tel)
{
    // The trimming serves this test alone: a number of spaces counts as empty, but any other
    // number goes into the query as it was passed.
    if (tel.trimmed().isEmpty())
        return std::nullopt;
    const auto r = db.one(QStringLiteral("SELECT CName, Tel, Address FROM XFSongCan WHERE Tel = :t ORDER BY Aut_ID DESC LIMIT 1"),
                          {{":t", tel}});
    if (!r)
        return std::nullopt;
    // Three columns are read, so the other fields of the record keep their defaults; it must not
    // be taken for the full stored row.
    return DeliveryRecord{.CName = r->text(QStringLiteral("CName")), .Tel = r->text(QStringLiteral("Tel")), .Address = r->text(QStringLiteral("Address"))};
}

QString lastDeliveryName(Db& db, const QString& tel)
{
    const auto d = lastDelivery(db, tel);
    return d ? d->CName : QString();
}

QString addressBookAddress(Db& db, const QString& tel)
{
    if (tel.trimmed().isEmpty())
        return {};
    const auto r = db.one(QStringLiteral("SELECT CAddress FROM B_AddressTel WHERE CTel = :t ORDER BY Aut_ID DESC LIMIT 1"),
                          {{":t", tel}});
    return r ? r->text(QStringLiteral("CAddress")) : QString();
}

core::Rows stockAddresses(Db& db)
{
    return db.query(QStringLiteral("SELECT Aut_ID, CAddress FROM B_Address ORDER BY Aut_ID"));
}

DeliveryFields fillFromTelephone(Db& db, DeliveryFields fields)
{
    if (!fields.address.isEmpty())
        return fields;
    // A delivery found settles the matter: its name replaces the one in the entry, and the
    // telephone book is not asked even if the delivery's address is empty.
    if (const auto d = lastDelivery(db, fields.tel)) {
        fields.address = d->Address;
        fields.name = d->CName;
        return fields;
    }
    // The telephone book gives no name, so a name already in the entry stays.
    fields.address = addressBookAddress(db, fields.tel);
    return fields;
}

namespace {

QVariant mv(Money m)
{
    return QVariant::fromValue(m);
}

QVariant keyOrNull(qint64 key)
{
    // Key 0 stands for "none" in the sale, and is stored as a typed NULL rather than as a
    // reference to row 0.
    return key == 0 ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(key);
}

QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

void checkOrder(const CounterSale& sale)
{
    // These checks need no database and run before the transaction opens. The first line with an
    // amount of 0 or below stops the order and is named in the message.
    if (!sale.delivery)
        throw UserError(QStringLiteral("没有送餐地址，不能下单。"));
    if (sale.lines.isEmpty())
        throw UserError(QStringLiteral("没有点菜，不能下单。"));
    for (const tableservice::OrderLine& l : sale.lines)
        if (l.Amount <= Money())
            throw UserError(QStringLiteral("出品【%1】的数量必须大于 0。").arg(l.C_Name));
}

// Unfinished and unpaid: the delivery is paid when its record is settled.
qint64 writeOrderHeader(Db& db, const CounterSale& sale, const tableservice::CheckoutBill& priced,
                        const tableservice::SettleContext& s)
{
    const CounterHeader& h = sale.header;
    const auto col = [](const char* name) { return QString::fromLatin1(name); };
    // A plate of spaces counts as none: X_ID then takes the delivery remark and MRemark is NULL. A
    // plate "12" goes into both columns.
    const QString plate = sale.plate.trimmed();
    const QVariant noKey(QMetaType(QMetaType::LongLong));
    // The amounts come from `priced`, the bill as computed for this save, not from the caller's
    // sale. What was collected starts at zero and GathUID at NULL, since nobody has taken money
    // yet.
    return db.insertRow(
        QStringLiteral("XFMaster"),
        {{col("BNo"), h.BNo},
         {col("R_ID"), h.R_ID},
         {col("R_Name"), h.R_Name},
         {col("X_ID"), plate.isEmpty() ? QString::fromUtf8(kDeliveryRemark) : plate},
         {col("MRemark"), textOrNull(plate)},
         {col("X_Date"), h.X_Date},
         {col("MNum"), 0},
         {col("Remark"), QString::fromUtf8(kDeliveryRemark)},
         {col("TCWay"), textOrNull(h.TCWay)},
         {col("B_XFAut_ID"), keyOrNull(h.B_XFAut_ID)},
         {col("disFAAut_ID"), keyOrNull(h.disFAAut_ID)},
         {col("disCount"), mv(priced.header.disCount)},
         {col("disMemo"), textOrNull(sale.disMemo)},
         {col("CAut_ID"), keyOrNull(h.CAut_ID)},
         {col("C_Name"), textOrNull(h.C_Name)},
         {col("V_ID"), textOrNull(h.V_ID)},
         {col("tcB_EmployeeAut_ID"), keyOrNull(sale.tcB_EmployeeAut_ID)},
         {col("YTotal"), mv(priced.header.YTotal)},
         {col("XFTotal"), mv(priced.header.Total)},
         {col("Total"), mv(priced.header.Total)},
         {col("JGMoney"), mv(priced.header.JGMoney)},
         {col("disTotal"), mv(priced.header.disTotal)},
         {col("Pay"), mv(Money())},
         {col("GathTotal"), mv(Money())},
         {col("GathRate"), mv(Money())},
         {col("NoGath"), mv(Money())},
         {col("Return"), mv(Money())},
         {col("GathUID"), noKey},
         {col("ClassID"), s.classId},
         {col("OpenUser"), s.operatorName.left(10)},
         {col("isFinish"), 0},
         {col("KType"), 0},
         {col("iGathType"), 0}},
        QStringLiteral("Aut_ID"));
}

bool isRefusal(const std::exception& e)
{
    // The cast also accepts types derived from UserError, so a more specific refusal is passed on
    // like a plain one.
    return dynamic_cast<const UserError*>(&e) != nullptr;
}

} // namespace

DeliveryOrderResult PlaceDeliveryOrder(Db& db, const CounterSale& sale, const CounterSaleContext& ctx)
{
    checkOrder(sale);
    const QString& BNo = sale.header.BNo;
    DeliveryOrderResult result;
    try {
        core::Transaction tx(db);
        // `ctx` is const, so openCounterSave gets a working copy; the header below takes its shift
        // and operator from that copy.
        tableservice::SettleContext s = ctx.settle;
        const std::optional<CounterSale> opened = openCounterSave(db, sale, ctx, s);
        // No opened sale means the number is saved already. The function returns before the first
        // insert, and Aut_ID stays 0.
        if (!opened) {
            result.alreadySaved = true;
            return result;
        }
        const CounterSale& fresh = *opened;
        // The hook is optional. It runs inside the transaction, so one that throws makes the order
        // fail before the commit.
        const auto step = [&ctx](int n) {
            if (ctx.afterStep)
                ctx.afterStep(n);
        };
        const qint64 billKey = writeOrderHeader(db, sale, fresh.priced, s);
        step(1);
        // Limited dishes are booked in the same transaction as the lines, so a booking that fails
        // also keeps the header just written from being committed.
        bookCounterLimitedSales(db, sale.lines);
        writeCounterLines(db, billKey, sale, fresh.priced);
        step(2);
        // The record starts open: neither dispatched nor settled.
        db.insertRow(QStringLiteral("XFSongCan"),
                     {{QStringLiteral("XFMasterAut_ID"), billKey},
                      {QStringLiteral("BNo"), BNo},
                      {QStringLiteral("CName"), sale.delivery->CName},
                      {QStringLiteral("Tel"), sale.delivery->Tel},
                      {QStringLiteral("Address"), sale.delivery->Address},
                      {QStringLiteral("isFinish"), 0},
                      {QStringLiteral("isGath"), 0}});
        step(3);
        tx.commit();
        // The key is handed out after the commit, so a caller that receives one can rely on the
        // rows being there.
        result.Aut_ID = billKey;
        return result;
    } catch (const std::exception& e) {
        // A refusal is an answer for the cashier, not a fault: it goes on unchanged, without log
        // entry or dump.
        if (isRefusal(e))
            throw;
        // A second station placing the same order at the same moment ran into the first
        // one's record: the order stands once.
        try {
            // The transaction object belonged to the try block and is destroyed by now, so this
            // check reads outside it. If the check itself fails, the order is treated as not saved
            // and goes on to the log.
            if (counterBillSaved(db, BNo)) {
                result.alreadySaved = true;
                return result;
            }
        } catch (const std::exception&) {
        }
        try {
            // The log entry carries the sale's own time; the clock is used when the context has no
            // valid one.
            writeCounterSaveLog(ctx.programDir, QString::fromUtf8(e.what()),
                                ctx.settle.now.isValid() ? ctx.settle.now : QDateTime::currentDateTime());
            // The dump takes the caller's `sale`, not the freshly opened one, so it holds the
            // order as it was entered.
            dumpCounterSale(QDir(ctx.programDir).filePath(QString::fromLatin1(kErrorBillFolder)), sale);
        } catch (const std::exception&) {
            // The cashier is told of the failed order even when its record could not be kept.
        }
        throw UserError(QString::fromUtf8(kCounterSaveFailed) + QLatin1Char('\n') + QString::fromUtf8(e.what()));
    }
}

} // namespace counter
