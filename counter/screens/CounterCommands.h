// The counter's command codes typed into the checkout's amount box (template design, the void screen, the takings, the reprint), and the counter's prints and devices as its screens run them.
#pragma once
#include "counter/logic/CounterDisplay.h"
#include "counter/logic/CounterPrints.h"
#include "counter/screens/RegisterScreens.h"

#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

namespace counter {

// What a command code needs of the counter bill.
struct CounterCommandContext
{
    QWidget* owner = nullptr;                 // the designer and the screens open over it
    std::function<QString()> lastBillNo;      // the last saved bill's BNo, empty before any
};

// Runs the code when the amount box's whole text is one ("..0" to "..5", "..8", "..9")
// and answers true, the caller then clearing the box; any other text is left to the box.
bool isCounterCommand(const QString& text);
bool runCounterCommand(const QString& text, const CounterCommandContext& ctx);
// Hooks the codes into an amount box: a code typed whole is run and the box cleared.
void attachCounterCommands(QLineEdit* amountBox, CounterCommandContext ctx);

// Opens the designer on the counter's template `number` (188 .. 192): an administrator
// only (message 1064 otherwise), the file stored back at once so that a missing one is made,
// a file that is not one of ours refused and left as it is.
void designCounterTemplate(int number, QWidget* owner);

// Prints a counter template at once to the printer it names (or the default printer).
TemplatePrinter counterTemplatePrinter();
// What follows a saved sale on the screen: the receipt and the kitchen slips of the bill
// (nothing in practice mode). A failed print is shown and logged; the sale stands.
void printAfterCounterSale(qint64 billKey);
// The drawer key and the end of every save: the drawer of the station's settings, its
// refusals in the front desk's box.
void openCounterDrawer();

// The customer display of one opening of the counter bill, its errors shown and the bill
// going on.
class CounterScreenDisplay
{
public:
    explicit CounterScreenDisplay(std::function<QString()> modelCode = counterDisplayCode,
                                  platform::DisplayDrivers drivers = platform::displayDrivers());
    void opened(const QString& portName);
    void dishPosted(const QString& due, const QString& price, const QString& name);
    void lineDeleted(const QString& due);
    void saving(const QString& paid);
    void saved(const QString& change);
    void closed();
    // Any step as the counter bill makes it.
    void show(const frontdesk::DisplayStep& step);
    CounterDisplay& display() { return m_display; }

private:
    void step(const QString& label, const QString& amount, const QString& price, const QString& name);
    CounterDisplay m_display;
};

} // namespace counter
