// The counter's customer display (its ten models on the front desks' display drivers) and its cash drawer, both as the station section "KCset" sets them.
#pragma once
#include "counter/logic/CounterSettings.h"
#include "frontdesk/logic/StationDisplay.h"

#include <QString>
#include <functional>

namespace counter {

// The counter's models "0" to "9" with their line speeds; an unlisted code is a pole
// display written directly at 9600.
const frontdesk::DisplayModels& counterDisplayModels();
// The protocol objects of the counter's models: "6", "7" and "9" show the line just
// ordered as well as the amount; the others are driven as the front desks drive them.
std::unique_ptr<frontdesk::DisplayModelDriver> makeCounterDisplayDriver(const frontdesk::DisplayModel& model,
                                                                        const platform::DisplayDrivers& drivers);
// KMonitor of the station section as a model code ("" for none chosen).
QString counterDisplayCode();

// "#.00" of a numeric amount ("12" gives "12.00"); any other text as it is.
QString displayAmount(const QString& amount);
// The first `bytes` bytes of the text in GBK, never half a character.
QString gbkPrefix(const QString& text, int bytes);

// The display of one opening of the counter bill: started at the opening, closed with the
// screen. Refusals end the step by throwing as the front desks' displays do
// (frontdesk::DeviceNotice, core::UserError, core::Error for an output error).
class CounterDisplay
{
public:
    explicit CounterDisplay(std::function<QString()> modelCode = counterDisplayCode,
                            platform::DisplayDrivers drivers = platform::displayDrivers());

    void InitCustomerDisplay(const QString& portName);
    // The amount is formatted "#.00" when it is a number; the advert window, when there is
    // one, gets the label and that amount whatever the model.
    void ShowOnCustomerDisplay(const QString& label, const QString& amount, const QString& price, const QString& name);
    void close();

    std::function<void(const QString& label, const QString& amount)> advert;
    const frontdesk::DisplayState& state() const { return m_display.state(); }

private:
    std::function<QString()> m_modelCode;
    frontdesk::StationDisplay m_display;
};

// The drawer of the counter: MoneyBox 1 the pulse of the marker files to the receipt
// printer "LPT1", 2 the drawer program MoneyBoxFile (nothing when it is empty), anything
// else nothing; refused as frontdesk::openStationDrawer refuses.
void OpenCashDrawer(const CounterSettings& s);

} // namespace counter
