/*
 * Turns short codes typed into an amount box into actions: designing a print template, opening the
 * void or takings screen, or reprinting the last receipt. attachCounterCommands watches the box,
 * isCounterCommand picks out a code, and runCounterCommand carries it out with the owner and last
 * bill number held in the context. Further functions print a saved bill, open the drawer and drive
 * the customer display. Database, options and program folder come from the shared core::golPub();
 * commands and prints run inside core::guarded, device work inside frontdesk::runDeviceStep.
 */
#include "counter/screens/CounterCommands.h"

#include "core/logic/Guard.h"
#include "core/logic/PrintTemplate.h"
#include "core/logic/PrintTemplates.h"
#include "core/logic/Prompter.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBase.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UPrintDesign.h"
#include "core/screens/UReportDesign.h"
#include "counter/screens/RegisterScreens.h"
#include "frontdesk/screens/StationDevices.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSet>
#include <memory>

namespace counter {

namespace {

void openCounterScreen(int tag, const QString& name, QWidget* owner)
{
    // The unique_ptr owns the screen and destroys it once exec returns, although the screen may
    // also get a Qt parent below.
    std::unique_ptr<core::TFrmBase> screen(core::createFunctionScreen(tag));
    if (!screen) {
        core::ShowDlg(name + QStringLiteral("暂不可用，请联系软件供应商。"), false);
        return;
    }
    // The flags are passed along because setParent without them would clear the window flags and
    // embed the screen in its owner.
    if (owner)
        screen->setParent(owner, screen->windowFlags());
    screen->setFunctionTag(tag);
    screen->exec();
}

} // namespace

bool isCounterCommand(const QString& text)
{
    // Must hold the same codes as the branches of runCounterCommand: a code listed only here would
    // be cleared from the box and do nothing. All have three characters, so none is the beginning
    // of another and each can run as soon as it is complete, without Enter.
    static const QSet<QString> codes{"..0", "..1", "..2", "..3", "..4", "..5", "..8", "..9"};
    return codes.contains(text);
}

// The result says that the code was recognised, not that its work succeeded. For example "..1"
// finds 190 in the table and opens the designer on that template, while "..7" falls through to
// false.
bool runCounterCommand(const QString& text, const CounterCommandContext& ctx)
{
    static const QHash<QString, int> designs{{QStringLiteral("..1"), 190}, {QStringLiteral("..2"), 191},
                                             {QStringLiteral("..3"), 192}, {QStringLiteral("..8"), 188},
                                             {QStringLiteral("..9"), 189}};
    if (const auto d = designs.constFind(text); d != designs.constEnd()) {
        core::guarded([&] { designCounterTemplate(*d, ctx.owner); });
        return true;
    }
    if (text == QLatin1String("..4")) {
        core::guarded([&] { openCounterScreen(kCounterVoidScreen, QStringLiteral("作废单据"), ctx.owner); });
        return true;
    }
    if (text == QLatin1String("..5")) {
        core::guarded([&] { openCounterScreen(kCounterTakingsScreen, QStringLiteral("营业汇总"), ctx.owner); });
        return true;
    }
    if (text == QLatin1String("..0")) {
        core::guarded([&] {
            core::TZuzOvoPublic& pub = core::golPub();
            // An unset lastBillNo callback is treated like no saved bill: an empty number is
            // passed on.
            reprintCounterReceipt(pub.db(), ctx.lastBillNo ? ctx.lastBillNo() : QString(), readCounterSettings(),
                                  pub.option, pub.programDir, pub.isPractice, counterTemplatePrinter());
        });
        return true;
    }
    return false;
}

void attachCounterCommands(QLineEdit* amountBox, CounterCommandContext ctx)
{
    // The box is also the connection's context object, so the hook ends with the box. The lambda
    // keeps its own copy of ctx, whose owner pointer must stay valid as long.
    QObject::connect(amountBox, &QLineEdit::textChanged, amountBox, [amountBox, ctx](const QString& text) {
        // The box is cleared first: a code never stays to be read as an amount.
        if (!isCounterCommand(text))
            return;
        {
            // Without the blocker the clear would emit textChanged again, to this hook and to
            // other listeners. The inner scope lifts it before the command runs.
            const QSignalBlocker quiet(amountBox);
            amountBox->clear();
        }
        runCounterCommand(text, ctx);
    });
}

void designCounterTemplate(int number, QWidget* owner)
{
    core::TZuzOvoPublic& pub = core::golPub();
    // A print every cashier makes: the front desks hand out no template right, so only an
    // administrator changes it.
    if (!core::mayEditTemplates(pub.db(), core::rightsContextOf(pub), number, 0, core::MaskKind::Fixed)) {
        core::ShowMsg(QStringLiteral("1064"), false, pub.programKind());
        return;
    }
    const QString path = counterTemplatePath(pub.programDir, number);
    core::PrintReport report;
    bool notOurs = false;
    QString problem;
    core::loadTemplateFile(path, report, &notOurs, &problem);
    if (notOurs) {
        core::showWarning(problem + QStringLiteral("：") + QFileInfo(path).fileName());
        return;
    }
    // The folder comes first, since writing a file does not create it.
    QDir().mkpath(QFileInfo(path).path());
    core::saveTemplateFile(path, report);
    core::PrintData data;
    data.variables = counterDesignVariables(pub.option, number);
    core::designReport(owner, path, data);
}

TemplatePrinter counterTemplatePrinter()
{
    return [](const QString& path, const core::PrintData& data) { return core::printTemplateFile(path, nullptr, data); };
}

void printAfterCounterSale(qint64 billKey)
{
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        printCounterSale(pub.db(), billKey, readCounterSettings(), pub.option, pub.programDir, pub.isPractice,
                         counterTemplatePrinter());
    });
}

void openCounterDrawer()
{
    frontdesk::runDeviceStep([] { OpenCashDrawer(readCounterSettings()); });
}

CounterScreenDisplay::CounterScreenDisplay(std::function<QString()> modelCode, platform::DisplayDrivers drivers)
    : m_display(std::move(modelCode), std::move(drivers))
{
}

void CounterScreenDisplay::opened(const QString& portName)
{
    frontdesk::runDeviceStep([&] { m_display.InitCustomerDisplay(portName); });
}

void CounterScreenDisplay::step(const QString& label, const QString& amount, const QString& price, const QString& name)
{
    frontdesk::runDeviceStep([&] { m_display.ShowOnCustomerDisplay(label, amount, price, name); });
}

void CounterScreenDisplay::dishPosted(const QString& due, const QString& price, const QString& name)
{
    step(QStringLiteral("合计:"), due, price, name);
}

void CounterScreenDisplay::lineDeleted(const QString& due)
{
    step(QStringLiteral("合计:"), due, QString(), QStringLiteral("欢迎光临"));
}

void CounterScreenDisplay::saving(const QString& paid)
{
    step(QStringLiteral("实收:"), paid, QString(), QStringLiteral("欢迎光临"));
}

void CounterScreenDisplay::saved(const QString& change)
{
    step(QStringLiteral("找赎:"), change, QString(), QStringLiteral("欢迎光临"));
}

void CounterScreenDisplay::show(const frontdesk::DisplayStep& step)
{
    // The parameter hides the method of the same name, hence this->.
    this->step(step.label, step.amount, step.price, step.name);
}

void CounterScreenDisplay::closed()
{
    frontdesk::runDeviceStep([&] { m_display.close(); });
}

} // namespace counter
