/*
 * Reads a saved counter bill back from the database and prints its receipts and kitchen slips
 * through numbered templates. The bill is loaded once into five row sets, and for each print these
 * are wrapped as datasets, with the detail set standing on the line being printed. The actual
 * printing is a callback that answers whether something came out, and the functions count those
 * answers. A sale prints the receipt first and the slips after it; a reprint looks the bill up by
 * its number and makes the receipt only. Practice mode stops both before the database is read.
 */
#include "counter/logic/CounterPrints.h"

#include "core/logic/Money.h"
#include "core/logic/PrintTemplates.h"

#include <QDir>
#include <QSqlField>

namespace counter {

using core::Db;
using core::Rows;

namespace {

// Rows as a print reads them: decimal columns as the shortest exact text, so a slip says
// "2" portions on PostgreSQL as on SQLite.
std::shared_ptr<core::ValuesDataSource> printRows(const Rows& rows, int current = 0)
{
    // Column names are taken from the first row, so an empty result becomes a source without
    // fields as well as without rows.
    QStringList fields;
    if (!rows.isEmpty())
        for (int i = 0; i < rows.first().count(); ++i)
            fields << rows.first().fieldName(i);
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const core::Row& r : rows) {
        QVariantList v;
        v.reserve(r.count());
        for (int i = 0; i < r.count(); ++i) {
            const QSqlField f = r.record().field(i);
            const QVariant x = r.value(i);
            // Only columns of type Double are turned into text, so keys, dates and names keep
            // their types. A null stays null and does not become "0".
            v << (f.metaType().id() == QMetaType::Double && !x.isNull() ? QVariant(core::Money::fromVariant(x).toString()) : x);
        }
        values << v;
    }
    return std::make_shared<core::ValuesDataSource>(fields, values, current);
}

QString choiceOn(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString counterTemplatePath(const QString& programDir, int number)
{
    return QDir(programDir).filePath(QStringLiteral("Rep/Tamsel/%1.rmf").arg(number));
}

CounterPrintBill loadCounterPrintBill(Db& db, qint64 billKey)
{
    CounterPrintBill b;
    const core::Params key{{QStringLiteral(":id"), billKey}};
    b.master = db.query(QStringLiteral("SELECT * FROM XFMaster WHERE Aut_ID = :id"), key);
    b.lines = db.query(QStringLiteral("SELECT * FROM XFDetail WHERE XFMasterAut_ID = :id ORDER BY Aut_ID"), key);
    b.pays = db.query(QStringLiteral("SELECT * FROM XFPayList WHERE XFMasterAut_ID = :id ORDER BY Aut_ID"), key);
    b.delivery = db.query(QStringLiteral("SELECT * FROM XFSongCan WHERE XFMasterAut_ID = :id ORDER BY Aut_ID"), key);
    // The member hangs on the header row, so a bill that was not found has none. A member key wins
    // over the card text, and the card text is used only when the key is 0.
    if (!b.master.isEmpty()) {
        const qint64 member = b.master.first().integer(QStringLiteral("CAut_ID"));
        const QString card = b.master.first().text(QStringLiteral("V_ID"));
        if (member != 0)
            b.member = db.query(QStringLiteral("SELECT * FROM B_Client WHERE Aut_ID = :m"), {{QStringLiteral(":m"), member}});
        else if (!card.isEmpty())
            b.member = db.query(QStringLiteral("SELECT * FROM B_Client WHERE C_ID = :c ORDER BY Aut_ID"),
                                {{QStringLiteral(":c"), card}});
    }
    return b;
}

// Sorted by falling key, so the newest bill is taken should a number occur more than once.
std::optional<qint64> counterBillKey(Db& db, const QString& BNo)
{
    const Rows r = db.query(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE BNo = :b ORDER BY Aut_ID DESC"),
                            {{QStringLiteral(":b"), BNo}});
    if (r.isEmpty())
        return std::nullopt;
    return r.first().integer(QStringLiteral("Aut_ID"));
}

// The dataset names are what the templates refer to and must stay as they are. Only the detail set
// gets a chosen row; the others stand on their first.
core::PrintData counterPrintData(const CounterPrintBill& bill, int currentLine, const QHash<QString, QVariant>& variables)
{
    core::PrintData d;
    d.addDataset(QStringLiteral("RMDBDataSetMaster"), printRows(bill.master));
    d.addDataset(QStringLiteral("RMDBDataSetDetail"), printRows(bill.lines, currentLine));
    d.addDataset(QStringLiteral("RMDBDataSetVIP"), printRows(bill.member));
    d.addDataset(QStringLiteral("RMDBDataSetSongCan"), printRows(bill.delivery));
    d.addDataset(QStringLiteral("RMDBDataSetQueryPayList"), printRows(bill.pays));
    d.variables = variables;
    return d;
}

int PrintCounterReceipt(const CounterSettings& s, const CounterPrintBill& bill, const QString& programDir,
                        const QHash<QString, QVariant>& variables, const TemplatePrinter& print)
{
    if (s.print <= 0)
        return 0;
    int printed = 0;
    if (s.PrintBill) {
        const QString path = counterTemplatePath(programDir, kReceiptPerLine);
        // Each print gets the whole bill, only standing on another line. Prints that fail are not
        // counted: three lines with one failure answer 2.
        for (int i = 0; i < bill.lines.size(); ++i)
            printed += print(path, counterPrintData(bill, i, variables)) ? 1 : 0;
    } else {
        printed += print(counterTemplatePath(programDir, kReceiptPerBill), counterPrintData(bill, 0, variables)) ? 1 : 0;
    }
    return printed;
}

// Each line raises the running number once, and each further copy raises it again. Take one
// printer and one slip per portion: a dish of 2 portions prints 1 and 2, a dish without slip uses
// up 3, and the next dish prints 4. With two printers on, a line of one portion prints the same
// number on both.
int PrintKitchenSlips(const CounterSettings& s, const CounterPrintBill& bill, const QString& programDir,
                      const QHash<QString, QVariant>& variables, const TemplatePrinter& print)
{
    const bool on[3] = {s.PrintChupin1, s.PrintChupin2, s.PrintChupin3};
    if (!on[0] && !on[1] && !on[2])
        return 0;
    // The total is summed over all lines, those that print no slip included, because it is the
    // quantity of the bill and not the number of slips.
    core::Money total;
    for (const core::Row& l : bill.lines)
        total += l.money(QStringLiteral("Amount"));
    QHash<QString, QVariant> vars = variables;
    vars.insert(QStringLiteral("TotalAmount"), total.toString());
    int index = 0;
    int printed = 0;
    for (int i = 0; i < bill.lines.size(); ++i) {
        const core::Row& line = bill.lines[i];
        ++index;
        if (line.flag(QStringLiteral("isKCPrint")))
            continue;
        // Half a portion still goes to the kitchen once.
        const int copies = s.bsSkinCheckRadioBox6
                               ? std::max<qint64>(1, line.money(QStringLiteral("Amount")).raw() / core::Money::Scale)
                               : 1;
        // The copies come from a whole-number division of the raw quantity by Money::Scale: 2.5
        // portions give 2 slips, and 0.5 gives 0, which is raised to 1.
        for (int p = 0; p < 3; ++p) {
            if (!on[p])
                continue;
            const QString path = counterTemplatePath(programDir, kKitchenSlip1 + p);
            for (int c = 0; c < copies; ++c) {
                if (c > 0)
                    ++index;
                vars.insert(QStringLiteral("TotalIndex"), QString::number(index));
                printed += print(path, counterPrintData(bill, i, vars)) ? 1 : 0;
            }
        }
    }
    return printed;
}

QHash<QString, QVariant> counterPrintVariables(const core::SysOption& option)
{
    return core::reportVariables(option, core::VariableSet::TemplateScreen);
}

QHash<QString, QVariant> counterDesignVariables(const core::SysOption& option, int number)
{
    QHash<QString, QVariant> v = counterPrintVariables(option);
    // The range covers templates 190 to 192. The sample values give the designer something to show
    // for variables that otherwise exist only while slips print.
    if (number >= kKitchenSlip1 && number <= kKitchenSlip1 + 2) {
        v.insert(QStringLiteral("TotalAmount"), QStringLiteral("3"));
        v.insert(QStringLiteral("TotalIndex"), QStringLiteral("1"));
    }
    return v;
}

void printCounterSale(Db& db, qint64 billKey, const CounterSettings& s, const core::SysOption& option,
                      const QString& programDir, bool practice, const TemplatePrinter& print)
{
    if (practice)
        return;
    // Read from the saved rows and not from the screen, so the key must belong to a bill that is
    // already stored. One load serves the receipt and the slips.
    const CounterPrintBill bill = loadCounterPrintBill(db, billKey);
    if (bill.master.isEmpty())
        return;
    const QHash<QString, QVariant> vars = counterPrintVariables(option);
    PrintCounterReceipt(s, bill, programDir, vars, print);
    PrintKitchenSlips(s, bill, programDir, vars, print);
}

bool reprintCounterReceipt(Db& db, const QString& lastBNo, const CounterSettings& s, const core::SysOption& option,
                           const QString& programDir, bool practice, const TemplatePrinter& print)
{
    if (practice || lastBNo.isEmpty())
        return false;
    const std::optional<qint64> key = counterBillKey(db, lastBNo);
    if (!key)
        return false;
    // With one receipt per line, a single print that came out is enough for true.
    return PrintCounterReceipt(s, loadCounterPrintBill(db, *key), programDir, counterPrintVariables(option), print) > 0;
}

} // namespace counter
