// The print templates of each function tag: their rows in B_MPrint, their files under
// "rep/<tag>/", the default one, the report variables and who may change them.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Rights.h"
#include "core/logic/Operator.h"
#include "core/logic/Options.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace core {

struct TemplateRow
{
    qint64 Aut_ID = 0;
    int Tag = 0;
    QString FileName;
    QString FileTitle;
    bool isDefault = false;
    bool isSys = false;
};

// "<program folder>/rep/<tag>".
QString templateFolder(const QString& programDir, int tag);

// A stored file name must name a file inside its folder: one with a path separator, ".."
// or nothing at all is refused before any file is touched.
void checkTemplateFileName(const QString& fileName);
bool isSafeTemplateFileName(const QString& fileName);

// The rows of a tag in the order they were added.
QList<TemplateRow> templateRows(Db& db, int tag);

// Makes the rows match the folder: a file without a row gets one named after the file
// (once, however many stations sync at the same time), a row whose file is gone is deleted
// unless it is a default or system template, which the other stations still print with.
// Sub-folders are not templates and are left alone; rows with unsafe names are dropped
// rather than followed.
void syncTemplates(Db& db, int tag, const QString& folder);

// A new row for a template named `title` (message 1069 when empty); its file is the tag,
// the row's key and ".rmf" ("99912.rmf"). The file itself is the caller's to write.
TemplateRow addTemplate(Db& db, int tag, const QString& title);

// Deletes a template that is not a system one. Its file may not be the one on show
// (message 1070); the file goes first and the row only when that worked.
void deleteTemplate(Db& db, const QString& folder, qint64 rowId, const QString& currentFile);

void setTemplateDefault(Db& db, qint64 rowId, bool isDefault);

// The file of the tag's first default template; none when the tag has no default.
std::optional<QString> defaultTemplateFile(Db& db, int tag);

// The variables every print gets from the options. `wellcome` differs between printing at
// once and the template screen.
enum class VariableSet { PrintAtOnce, TemplateScreen };
QHash<QString, QVariant> reportVariables(const SysOption& option, VariableSet set);

// How the caller's rights mask came about: from GetRight for the operator, or fixed by a
// front desk for a print every cashier makes.
enum class MaskKind { Operator, Fixed };

// Printing needs bit 32 of the caller's mask.
bool mayPrintTemplates(int callerMask);
// Designing, adding and deleting need bit 64 of the caller's mask and of the operator's own
// mask for the tag; a fixed mask lets only an administrator change templates.
bool mayEditTemplates(Db& db, const RightsContext& ctx, int tag, int callerMask, MaskKind kind);

// One function that prints (a B_Model row with isPrint), as the template screen's tree.
struct PrintFunction
{
    int node = 0;
    int parentNode = 0;
    QString caption;
    int tag = 0;
    QList<PrintFunction> children;
};
// The print functions of one program (`iType`) as a tree ordered by parent and node.
QList<PrintFunction> printFunctions(Db& db, int iType = 0);

} // namespace core
