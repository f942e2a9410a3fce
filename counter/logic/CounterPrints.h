// The counter's receipts and kitchen slips: the saved bill read into the templates' five datasets, and which template prints how often with which numbers.
#pragma once
#include "core/logic/Db.h"
#include "core/logic/Options.h"
#include "core/logic/PrintData.h"
#include "counter/logic/CounterSettings.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace counter {

// The templates of the counter, "Rep/Tamsel/<number>.rmf" of the program folder.
inline constexpr int kReceiptPerLine = 188;
inline constexpr int kReceiptPerBill = 189;
inline constexpr int kKitchenSlip1 = 190;     // 191 and 192 for printers two and three
QString counterTemplatePath(const QString& programDir, int number);

// A saved counter bill as its prints read it: the header, its lines in order, the member
// (by CAut_ID, else by the card text V_ID), the delivery record and the pay rows.
struct CounterPrintBill
{
    core::Rows master, lines, member, delivery, pays;
};
CounterPrintBill loadCounterPrintBill(core::Db& db, qint64 billKey);
// The key of the bill numbered BNo; none when no bill has it.
std::optional<qint64> counterBillKey(core::Db& db, const QString& BNo);

// The datasets RMDBDataSetMaster, ...Detail (standing on `currentLine`), ...VIP, ...SongCan
// and ...QueryPayList, with the company variables and `wellcome` of `variables`. Amounts
// are texts as the counter shows them ("12.5"), alike on both engines.
core::PrintData counterPrintData(const CounterPrintBill& bill, int currentLine, const QHash<QString, QVariant>& variables);

// Prints one template file with its data at once; false when nothing printed (no file, no
// pages).
using TemplatePrinter = std::function<bool(const QString& path, const core::PrintData& data)>;

// The receipt: none when `print` is not chosen; with PrintBill one 188 per line (standing on
// that line), otherwise one 189. Answers how many prints went out.
int PrintCounterReceipt(const CounterSettings& s, const CounterPrintBill& bill, const QString& programDir,
                        const QHash<QString, QVariant>& variables, const TemplatePrinter& print);
// The kitchen slips of the switched-on printers one to three, line by line: TotalAmount the
// bill's quantity, TotalIndex a running number over the lines and printers that counts the
// lines whose dish prints no slip (isKCPrint) too. With bsSkinCheckRadioBox6 one slip per
// whole portion (at least one). Answers how many prints went out.
int PrintKitchenSlips(const CounterSettings& s, const CounterPrintBill& bill, const QString& programDir,
                      const QHash<QString, QVariant>& variables, const TemplatePrinter& print);

// What follows a saved sale: the receipt, then the kitchen slips; nothing in practice mode.
// The variables are the company's with the counter's `wellcome`.
void printCounterSale(core::Db& db, qint64 billKey, const CounterSettings& s, const core::SysOption& option,
                      const QString& programDir, bool practice, const TemplatePrinter& print);

// The reprint of the last saved bill's receipt, read afresh with its own pay rows and member
// (the bill in progress is not touched); no kitchen slip. Nothing without a last bill, for a
// number no bill has, or in practice mode. Answers whether a receipt was made.
bool reprintCounterReceipt(core::Db& db, const QString& lastBNo, const CounterSettings& s, const core::SysOption& option,
                           const QString& programDir, bool practice, const TemplatePrinter& print);

// The variables every counter print gets: the company's and the counter's `wellcome`.
QHash<QString, QVariant> counterPrintVariables(const core::SysOption& option);
// The variables of a design session: those, and for the kitchen slips the sample
// TotalAmount "3" and TotalIndex "1".
QHash<QString, QVariant> counterDesignVariables(const core::SysOption& option, int number);

} // namespace counter
