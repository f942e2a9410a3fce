/*
 * Reads and writes the function rows of B_Model, the report rows of S_Rep and the event log S_Log
 * for the designer and log viewer. The lists of operations and grid columns drive both reading and
 * saving, so the two agree on the fields. Single-row writers open no transaction; the batch
 * writers wrap them in one. The exports read the rows back from the database and write them as
 * UPDATE lines to a script file, so edits must be saved before they show up there.
 */
#include "core/logic/MenuDesigner.h"

#include "core/logic/Errors.h"
#include "platform/logic/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace core {

const QList<OperationBit>& operationBits()
{
    // Each bit must be a different power of two, because miRightFromApplying adds them and
    // operationApplies tests them one at a time. All ten together make 2046.
    static const QList<OperationBit> bits = {
        {"bAdd", "新增", 2},      {"bSave", "保存", 4},     {"bDelete", "删除", 8},
        {"bPrint", "打印", 16},   {"bEditPrint", "修改打印", 32}, {"bExcel", "导出", 64},
        {"bShenHe", "审核", 128}, {"bRed", "冲红", 256},    {"bStop", "作废", 512},
        {"bExec", "运行", 1024},
    };
    return bits;
}

int miRightFromApplying(const QList<int>& applyingBits)
{
    // Starts from nothing excluded and adds each unchecked operation. With only 2 and 4 applying
    // the result is 2046 - 6 = 2040; with all applying it is 0.
    int mi = 0;
    for (const OperationBit& b : operationBits())
        if (!applyingBits.contains(b.bit))
            mi += b.bit;
    return mi;
}

QString functionScriptLine(const Row& r)
{
    // Flags are written as the digits 1 and 0, so the line is valid SQL as it stands.
    auto flag = [&](const char* col) { return r.flag(QString::fromLatin1(col)) ? QLatin1Char('1') : QLatin1Char('0'); };
    return QStringLiteral("Update B_Model set isMenuShow=%1,isRight=%2,isToolBar=%3,isNav=%4  where BID=%5")
        .arg(flag("isMenuShow"))
        .arg(flag("isRight"))
        .arg(flag("isToolBar"))
        .arg(flag("isNav"))
        .arg(r.integer(QStringLiteral("BID")));
}

QString reportScriptLine(const Row& r)
{
    return QStringLiteral("Update S_Rep set isShow=%1  where Aut_ID=%2")
        .arg(r.flag(QStringLiteral("isShow")) ? 1 : 0)
        .arg(r.integer(QStringLiteral("Aut_ID")));
}

namespace {

void writeScript(const QString& baseName, int edition, const QStringList& lines)
{
    // Base name and edition are joined directly: "ver" and 3 give "Template/ver3".
    const QString file = platform::programPath(QStringLiteral("Template/%1%2").arg(baseName).arg(edition));
    // QSaveFile does not create missing folders, so the folder has to exist before open().
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("无法写入文件 %1：%2").arg(file, f.errorString()));
    // The last line ends with a line break too. The result of write() need not be tested here,
    // since commit() fails after a write error.
    f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    // QSaveFile writes to a temporary file and replaces the target only here, so a failed export
    // leaves the previous script intact.
    if (!f.commit())
        throw Error(QStringLiteral("无法写入文件 %1：%2").arg(file, f.errorString()));
}

} // namespace

void exportFunctionScript(Db& db, const QList<int>& bids, int edition)
{
    QStringList lines;
    // One query per key keeps the caller's order in the script. A key whose row no longer exists
    // is left out without an error.
    for (int bid : bids)
        if (const auto r = db.one(QStringLiteral("SELECT BID, isMenuShow, isRight, isToolBar, isNav FROM B_Model WHERE BID = :b"),
                                  {{QStringLiteral(":b"), bid}}))
            lines << functionScriptLine(*r);
    writeScript(QStringLiteral("ver"), edition, lines);
}

void exportReportScript(Db& db, int edition)
{
    QStringList lines;
    for (const Row& r : db.query(QStringLiteral("SELECT Aut_ID, isShow FROM S_Rep ORDER BY Aut_ID")))
        lines << reportScriptLine(r);
    writeScript(QStringLiteral("Rep"), edition, lines);
}

void moveFunctionNode(Db& db, int node, int targetNode)
{
    db.exec(QStringLiteral("UPDATE B_Model SET iParentNode = :t WHERE iNode = :n"),
            {{QStringLiteral(":t"), targetNode}, {QStringLiteral(":n"), node}});
}

void deleteFunction(Db& db, int bid)
{
    // The rights rows go before the function they refer to, and all three deletes take effect
    // together at commit(), so no rights are left for a missing function.
    Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM B_GMRight WHERE BID = :b"), {{QStringLiteral(":b"), bid}});
    db.exec(QStringLiteral("DELETE FROM B_UMRight WHERE BID = :b"), {{QStringLiteral(":b"), bid}});
    db.exec(QStringLiteral("DELETE FROM B_Model WHERE BID = :b"), {{QStringLiteral(":b"), bid}});
    tx.commit();
}

void setMiRight(Db& db, int bid, int miRight)
{
    db.exec(QStringLiteral("UPDATE B_Model SET MiRight = :m WHERE BID = :b"),
            {{QStringLiteral(":m"), miRight}, {QStringLiteral(":b"), bid}});
}

const QStringList& functionGridColumns()
{
    static const QStringList c = {
        QStringLiteral("iParentNode"), QStringLiteral("iNode"),    QStringLiteral("BModel"),
        QStringLiteral("BMName"),      QStringLiteral("ShowOrder"), QStringLiteral("isRight"),
        QStringLiteral("MiRight"),     QStringLiteral("isNav"),     QStringLiteral("isToolBar"),
        QStringLiteral("isMenuShow"),  QStringLiteral("TImgIndex"), QStringLiteral("iTitle"),
        QStringLiteral("iType"),       QStringLiteral("Tag"),       QStringLiteral("isPrint"),
        QStringLiteral("tLayout"),     QStringLiteral("tWidth"),
    };
    return c;
}

const QStringList& operationCaptionColumns()
{
    // Built once from operationBits(), so an operation added there is also read and saved by the
    // designer.
    static const QStringList c = [] {
        QStringList out;
        for (const OperationBit& b : operationBits())
            out << QString::fromLatin1(b.column);
        return out;
    }();
    return c;
}

void saveFunction(Db& db, int bid, const QVariantMap& values)
{
    Params sets;
    for (const QStringList* cols : {&functionGridColumns(), &operationCaptionColumns()})
        for (const QString& col : *cols) {
            // A column absent from the map keeps its stored value, which allows saving just the
            // edited fields.
            if (!values.contains(col))
                continue;
            QVariant v = values.value(col);
            // The pointer comparison works because the function returns the same static list on
            // each call. Captions, BModel and BMName are text and pass unchanged.
            const bool caption = cols == &operationCaptionColumns() || col == QLatin1String("BModel")
                || col == QLatin1String("BMName");
            // Blank text becomes a null integer, not 0. Other text goes through toInt(), so "12"
            // is stored as 12 and text that is no number as 0.
            if (!caption)
                v = v.toString().trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(v.toInt());
            sets.append({col, v});
        }
    // With no known column there is nothing to set, and no UPDATE is sent.
    if (sets.isEmpty())
        return;
    db.updateRow(QStringLiteral("B_Model"), sets, {{QStringLiteral("BID"), bid}});
}

void setReportShown(Db& db, qint64 autId, bool shown)
{
    db.exec(QStringLiteral("UPDATE S_Rep SET isShow = :s WHERE Aut_ID = :k"),
            {{QStringLiteral(":s"), shown ? 1 : 0}, {QStringLiteral(":k"), autId}});
}

Rows designerTreeRows(Db& db, bool rightsOnly)
{
    // With rightsOnly a child can come without its parent, when the parent's own isRight is not 1;
    // a tree builder must allow for that.
    return db.query(rightsOnly ? QStringLiteral("SELECT iNode, iParentNode, BMName FROM B_Model WHERE isRight = 1 "
                                                "ORDER BY iParentNode, iNode")
                               : QStringLiteral("SELECT iNode, iParentNode, BMName FROM B_Model ORDER BY iParentNode, iNode"));
}

QStringList designerFunctionFields()
{
    // BID comes first as the row's key. It is in neither column list, so saveFunction does not
    // overwrite it.
    return QStringList{QStringLiteral("BID")} + functionGridColumns() + operationCaptionColumns();
}

Rows designerFunctionRows(Db& db, bool rightsOnly, std::optional<int> node)
{
    // The condition that is true for every row lets the later ones be appended with AND in any
    // combination.
    QString sql = QStringLiteral("SELECT %1 FROM B_Model WHERE 1 = 1").arg(designerFunctionFields().join(QStringLiteral(", ")));
    Params p;
    if (rightsOnly)
        sql += QStringLiteral(" AND isRight = 1");
    if (node) {
        // The brackets matter: without them AND would bind first, and the node itself would be
        // listed even when rightsOnly should leave it out.
        sql += QStringLiteral(" AND (iParentNode = :n OR iNode = :n2)");
        p = {{QStringLiteral(":n"), *node}, {QStringLiteral(":n2"), *node}};
    }
    return db.query(sql + QStringLiteral(" ORDER BY iNode"), p);
}

Rows designerReportRows(Db& db)
{
    return db.query(QStringLiteral("SELECT Aut_ID, RName, isShow FROM S_Rep ORDER BY Aut_ID"));
}

void saveFunctions(Db& db, const QList<std::pair<int, QVariantMap>>& rows)
{
    Transaction tx(db);
    // An error part way leaves this function before commit(), so the earlier rows of the batch are
    // not made permanent.
    for (const auto& [bid, values] : rows)
        saveFunction(db, bid, values);
    tx.commit();
}

void setReportsShown(Db& db, const QList<std::pair<qint64, bool>>& rows)
{
    Transaction tx(db);
    for (const auto& [autId, shown] : rows)
        setReportShown(db, autId, shown);
    tx.commit();
}

Rows filterLog(Db& db, const LogFilter& f)
{
    QString sql = QStringLiteral("SELECT Aut_ID, LDate, Operator, FrmName, sType, Log FROM S_Log WHERE 1 = 1");
    Params p;
    // One date alone does not filter. From 1 to 3 May, an entry at 3 May 00:00 is included and one
    // at 09:00 that day is not.
    if (f.from.isValid() && f.to.isValid()) {
        // The end date counts from its first moment, as the dates are compared at midnight.
        sql += QStringLiteral(" AND LDate >= :from AND LDate <= :to");
        p.append({QStringLiteral(":from"), f.from.startOfDay()});
        p.append({QStringLiteral(":to"), f.to.startOfDay()});
    }
    // Adds a "contains" condition and its bound value together; empty text adds neither. Each call
    // needs its own parameter name, as all three can be in one statement.
    auto contains = [&](const QString& col, const QString& text, const char* name) {
        if (text.isEmpty())
            return;
        sql += QStringLiteral(" AND %1 LIKE :%2").arg(col, QString::fromLatin1(name));
        QString pattern = text;
        // Makes typed wildcards literal: "50%" is searched as "%50\%%". The backslash must be
        // doubled first, or the ones added for % and _ would be doubled as well.
        pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        sql += QStringLiteral(" ESCAPE '\\'");
        p.append({QLatin1Char(':') + QString::fromLatin1(name), QLatin1Char('%') + pattern + QLatin1Char('%')});
    };
    contains(QStringLiteral("Operator"), f.operatorText, "op");
    contains(QStringLiteral("FrmName"), f.moduleText, "frm");
    contains(QStringLiteral("sType"), f.typeText, "typ");
    // Aut_ID settles the order of entries with the same LDate.
    sql += QStringLiteral(" ORDER BY LDate, Aut_ID");
    return db.query(sql, p);
}

void deleteLogRows(Db& db, const QList<qint64>& keys)
{
    // The chosen entries are deleted as one unit; a key that is already gone simply deletes
    // nothing.
    Transaction tx(db);
    for (qint64 k : keys)
        db.exec(QStringLiteral("DELETE FROM S_Log WHERE Aut_ID = :k"), {{QStringLiteral(":k"), k}});
    tx.commit();
}

} // namespace core
