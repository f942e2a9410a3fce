#include "core/logic/PrintTemplates.h"

#include "core/logic/Columns.h"
#include "core/logic/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <functional>

namespace core {

namespace {

const Columns<TemplateRow> kRowColumns = {
    {QStringLiteral("Aut_ID"), &TemplateRow::Aut_ID, ColumnUse::Key},
    {QStringLiteral("Tag"), &TemplateRow::Tag},
    {QStringLiteral("FileName"), &TemplateRow::FileName},
    {QStringLiteral("FileTitle"), &TemplateRow::FileTitle},
    {QStringLiteral("isDefault"), &TemplateRow::isDefault},
    {QStringLiteral("isSys"), &TemplateRow::isSys},
};

} // namespace

QString templateFolder(const QString& programDir, int tag)
{
    return programDir + QStringLiteral("/rep/") + QString::number(tag);
}

bool isSafeTemplateFileName(const QString& fileName)
{
    const QString n = fileName.trimmed();
    return !n.isEmpty() && !n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\\'))
        && !n.contains(QLatin1String("..")) && n != QLatin1String(".") && !n.contains(QChar(0));
}

void checkTemplateFileName(const QString& fileName)
{
    if (!isSafeTemplateFileName(fileName))
        throw UserError(QStringLiteral("打印格式文件名无效：%1").arg(fileName));
}

QList<TemplateRow> templateRows(Db& db, int tag)
{
    return fromRows(db.query(QStringLiteral("SELECT %1 FROM B_MPrint WHERE Tag = :tag ORDER BY Aut_ID")
                                 .arg(selectList(kRowColumns)),
                             {{QStringLiteral(":tag"), tag}}),
                    kRowColumns);
}

void syncTemplates(Db& db, int tag, const QString& folder)
{
    QSet<QString> files;
    const QDir dir(folder);
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (isSafeTemplateFileName(fi.fileName()))   // a name a row could never be opened by
            files.insert(fi.fileName());

    Transaction tx(db);
    QSet<QString> listed;
    for (const TemplateRow& r : templateRows(db, tag)) {
        const bool safe = isSafeTemplateFileName(r.FileName);
        if (files.contains(r.FileName) && safe) {
            listed.insert(r.FileName);
            continue;
        }
        // The rows are shared by every station and the folder is this station's own: a
        // default or system template missing here is missing on this station only, and
        // printing says so, rather than taking it from the others.
        if (safe && (r.isDefault || r.isSys)) {
            listed.insert(r.FileName);
            continue;
        }
        db.exec(QStringLiteral("DELETE FROM B_MPrint WHERE Aut_ID = :id"), {{QStringLiteral(":id"), r.Aut_ID}});
    }
    QStringList added(files.begin(), files.end());
    added.sort();
    for (const QString& f : added) {
        if (listed.contains(f))
            continue;
        // Another station syncing the same tag may add the file first; the unique index on
        // (Tag, FileName) keeps one row, and this station takes that one.
        db.exec(QStringLiteral("INSERT INTO B_MPrint (Tag, FileName, FileTitle, isDefault, isSys) "
                               "VALUES (:tag, :file, :title, 0, 0) ON CONFLICT DO NOTHING"),
                {{QStringLiteral(":tag"), tag}, {QStringLiteral(":file"), f}, {QStringLiteral(":title"), f}});
    }
    tx.commit();
}

TemplateRow addTemplate(Db& db, int tag, const QString& title)
{
    if (title.trimmed().isEmpty())
        throw UserError(GetLanguageText(1069));
    Transaction tx(db);
    TemplateRow row;
    row.Tag = tag;
    row.FileTitle = title;
    // The file is named after the new key, so the row is written before its name is known.
    const qint64 id = db.insertRow(QStringLiteral("B_MPrint"), columnValues(row, kRowColumns), QStringLiteral("Aut_ID"));
    row.Aut_ID = id;
    row.FileName = QString::number(tag) + QString::number(id) + QStringLiteral(".rmf");
    db.updateRow(QStringLiteral("B_MPrint"), {{QStringLiteral("FileName"), row.FileName}}, {{QStringLiteral("Aut_ID"), id}});
    tx.commit();
    return row;
}

void deleteTemplate(Db& db, const QString& folder, qint64 rowId, const QString& currentFile)
{
    const auto found = db.one(QStringLiteral("SELECT %1 FROM B_MPrint WHERE Aut_ID = :id").arg(selectList(kRowColumns)),
                              {{QStringLiteral(":id"), rowId}});
    if (!found)
        return;
    const TemplateRow r = fromRow(*found, kRowColumns);
    if (r.isSys)
        throw UserError(QStringLiteral("系统格式不可以删除！"));
    if (!currentFile.isEmpty() && r.FileName.compare(currentFile, Qt::CaseInsensitive) == 0)
        throw UserError(GetLanguageText(1070));
    checkTemplateFileName(r.FileName);
    const QString path = QDir(folder).filePath(r.FileName);
    // A row whose file is already gone is only a stale entry; anything else must really go.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw UserError(QStringLiteral("格式文件删除失败：%1").arg(r.FileName));
    db.exec(QStringLiteral("DELETE FROM B_MPrint WHERE Aut_ID = :id"), {{QStringLiteral(":id"), rowId}});
}

void setTemplateDefault(Db& db, qint64 rowId, bool isDefault)
{
    db.updateRow(QStringLiteral("B_MPrint"), {{QStringLiteral("isDefault"), isDefault ? 1 : 0}},
                 {{QStringLiteral("Aut_ID"), rowId}});
}

std::optional<QString> defaultTemplateFile(Db& db, int tag)
{
    const Rows rows = db.query(QStringLiteral("SELECT FileName FROM B_MPrint WHERE Tag = :tag AND isDefault = 1 "
                                              "ORDER BY Aut_ID"),
                               {{QStringLiteral(":tag"), tag}});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().text(QStringLiteral("FileName"));
}

QHash<QString, QVariant> reportVariables(const SysOption& o, VariableSet set)
{
    QHash<QString, QVariant> v;
    v.insert(QStringLiteral("CompanyName"), o.CompanyName);
    v.insert(QStringLiteral("CompanyAddr"), o.CompanyAddr);
    v.insert(QStringLiteral("CompanyTel"), o.CompanyTel);
    v.insert(QStringLiteral("CompanyFax"), o.CompanyFax);
    v.insert(QStringLiteral("CompanyFMan"), o.CompanyFMan);
    v.insert(QStringLiteral("CompanyPostCode"), o.CompanyPostCode);
    v.insert(QStringLiteral("CompanyCardNo"), o.CompanyCardNo);
    // Stored templates ask for the bank under this dotted name.
    v.insert(QStringLiteral("golPub.CompanyBank"), o.CompanyBank);
    v.insert(QStringLiteral("CompanyBankNo"), o.CompanyBankNo);
    v.insert(QStringLiteral("CompanyBankAddr"), o.CompanyBankAddr);
    v.insert(QStringLiteral("CompanyRemark"), o.CompanyRemark);
    v.insert(QStringLiteral("wellcome"), set == VariableSet::PrintAtOnce
                                             ? QStringLiteral("使用Quelo，明智选择")
                                             : QStringLiteral("欢迎使用Quelo管理者，管理软件专家，因为专注，所以专业！"));
    return v;
}

bool mayPrintTemplates(int callerMask)
{
    return CheckRight(kRightPrint, callerMask, false);
}

bool mayEditTemplates(Db& db, const RightsContext& ctx, int tag, int callerMask, MaskKind kind)
{
    if (kind == MaskKind::Fixed)
        return ctx.isAdmin;
    if (!CheckRight(kRightEditPrint, callerMask, false))
        return false;
    return CheckRight(kRightEditPrint, GetRight(db, ctx, tag), false);
}

QList<PrintFunction> printFunctions(Db& db, int iType)
{
    const Rows rows = db.query(QStringLiteral("SELECT iNode, iParentNode, BMName, Tag FROM B_Model "
                                              "WHERE isPrint = 1 AND iType = :type ORDER BY iParentNode, iNode"),
                               {{QStringLiteral(":type"), iType}});
    QList<PrintFunction> flat;
    for (const Row& r : rows)
        flat << PrintFunction{int(r.integer(QStringLiteral("iNode"))), int(r.integer(QStringLiteral("iParentNode"))),
                              r.text(QStringLiteral("BMName")), int(r.integer(QStringLiteral("Tag"))), {}};
    QSet<int> nodes;
    for (const PrintFunction& f : flat)
        nodes.insert(f.node);
    // Children hang under their parent when the parent prints too; otherwise they stand at
    // the top, so no printing function is hidden by a heading that does not print.
    // A stored cycle of parents would otherwise never end.
    std::function<QList<PrintFunction>(int, int)> childrenOf = [&](int parent, int depth) {
        QList<PrintFunction> out;
        if (depth > 32)
            return out;
        for (const PrintFunction& f : flat)
            if (f.parentNode == parent && f.node != parent) {
                PrintFunction c = f;
                c.children = childrenOf(f.node, depth + 1);
                out << c;
            }
        return out;
    };
    QList<PrintFunction> top;
    for (const PrintFunction& f : flat)
        if (f.parentNode == 0 || !nodes.contains(f.parentNode) || f.parentNode == f.node) {
            PrintFunction c = f;
            if (f.parentNode != f.node)
                c.children = childrenOf(f.node, 0);
            top << c;
        }
    return top;
}

} // namespace core
