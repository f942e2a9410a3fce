/*
 * Puts the station's cash drawer and customer display behind the checkout screen's device
 * interface. Each action on them runs through runDeviceStep, which turns exceptions into messages,
 * so a device failure does not break off the checkout. The section name given at creation selects
 * the settings for both devices.
 */
#include "frontdesk/screens/StationDevices.h"

#include "core/logic/Guard.h"
#include "core/screens/ShowMessage.h"
#include "frontdesk/logic/PosSettings.h"
#include "frontdesk/logic/StationDevices.h"

namespace frontdesk {

namespace {

class StationCheckoutDevices : public tableservice::CheckoutDevices
{
public:
    // The lambda holds its own copy of the section, so the display can ask for the model code
    // later without relying on the caller's string.
    StationCheckoutDevices(const QString& section, const DisplayModels& models, platform::DisplayDrivers drivers)
        : m_section(section), m_display(models, [section] { return displayModelCode(section); }, std::move(drivers))
    {
    }
    void opened() override
    {
        runDeviceStep([&] { m_display.InitCustomerDisplay(displayPortName(m_section)); });
    }
    void show(const QString& label, const QString& amount) override
    {
        runDeviceStep([&] { m_display.ShowOnCustomerDisplay(label, amount); });
    }
    tableservice::CustomerDisplay amountDue() override
    {
        // The returned function holds a bare pointer to this object and must not be called after
        // it is destroyed.
        return [this](const QString& label, const QString& amount) { show(label, amount); };
    }
    void openDrawer() override { openDrawerOfStation(m_section); }
    void closed() override
    {
        runDeviceStep([&] { m_display.FormClose(); });
    }

private:
    QString m_section;
    StationDisplay m_display;
};

} // namespace

bool runDeviceStep(const std::function<void()>& step)
{
    // A DeviceNotice is caught inside the guarded call, which then ends normally; only this flag
    // turns the answer to false in that case.
    bool noticed = false;
    const bool ran = core::guarded([&] {
        try {
            step();
        } catch (const DeviceNotice& notice) {
            noticed = true;
            core::ShowDlg(notice.text(), false);
        }
    });
    return ran && !noticed;
}

void openDrawerOfStation(const QString& section)
{
    // The settings are read inside the step, so a failure to read them is reported like a device
    // failure.
    runDeviceStep([&] { openStationDrawer(readPosSettings(section)); });
}

std::unique_ptr<tableservice::CheckoutDevices> stationCheckoutDevices(const QString& section,
                                                                      const DisplayModels& models,
                                                                      platform::DisplayDrivers drivers)
{
    return std::make_unique<StationCheckoutDevices>(section, models, std::move(drivers));
}

} // namespace frontdesk
