// What the menu designer and the event log viewer write: function rows, their tree and operation flags, the start-up scripts, log filters.
#pragma once
#include "core/logic/Db.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace core {

// The operations a function may leave out, with the bit each has in MiRight.
struct OperationBit
{
    const char* column;    // caption column of B_Model
    const char* caption;   // the check box
    int bit;
};
const QList<OperationBit>& operationBits();

// MiRight from the operations that apply (the checked boxes): the sum of the others' bits.
int miRightFromApplying(const QList<int>& applyingBits);
// Whether an operation applies to a function: its bit is not set.
inline bool operationApplies(int miRight, int bit) { return (miRight & bit) == 0; }

// The start-up script lines as the designer exports them.
QString functionScriptLine(const Row& functionRow);   // isMenuShow, isRight, isToolBar, isNav, BID
QString reportScriptLine(const Row& reportRow);       // isShow, Aut_ID

// Writes "Template/ver<edition>" from the function rows given (the rows the grid shows, in
// its order) and "Template/Rep<edition>" from every S_Rep row; the files are replaced.
// A file that cannot be written throws Error.
void exportFunctionScript(Db& db, const QList<int>& bids, int edition);
void exportReportScript(Db& db, int edition);

// Re-parents a node of the function tree (target 0: top level).
void moveFunctionNode(Db& db, int node, int targetNode);
// Deletes a function row with every group and operator rights row of it first.
void deleteFunction(Db& db, int bid);
void setMiRight(Db& db, int bid, int miRight);

// The B_Model columns the designer's grid edits, in its order, then the caption columns.
const QStringList& functionGridColumns();
const QStringList& operationCaptionColumns();
// Writes a function row's values of those columns (others in `values` are ignored); an
// empty value of a number column is stored as empty.
void saveFunction(Db& db, int bid, const QVariantMap& values);
// The report page's "显示".
void setReportShown(Db& db, qint64 autId, bool shown);

// The designer's function tree: iNode, iParentNode and BMName of every function row (with
// `rightsOnly` only those under rights control), by parent and node.
Rows designerTreeRows(Db& db, bool rightsOnly);
// The fields of the designer grid's function rows: BID, the grid columns, the caption columns.
QStringList designerFunctionFields();
// The designer grid's function rows by node; with a node only that node and its children.
Rows designerFunctionRows(Db& db, bool rightsOnly, std::optional<int> node);
// The report page's rows: Aut_ID, RName, isShow.
Rows designerReportRows(Db& db);
// Writes the edited function rows (BID and values, as saveFunction takes them) in one
// transaction: a refused row keeps none of them.
void saveFunctions(Db& db, const QList<std::pair<int, QVariantMap>>& rows);
// The report page's changed "显示" values (Aut_ID and shown), in one transaction.
void setReportsShown(Db& db, const QList<std::pair<qint64, bool>>& rows);

// The event log viewer's conditions; empty ones do not filter.
struct LogFilter
{
    QDate from, to;      // both or neither: LDate from `from` to the start of `to`
    QString operatorText, moduleText, typeText;
};
Rows filterLog(Db& db, const LogFilter& filter);
void deleteLogRows(Db& db, const QList<qint64>& keys);

} // namespace core
