// The front desks' station devices as their screens use them: the drawer, the customer display of a checkout screen, and how their messages are shown.
#pragma once
#include "frontdesk/logic/StationDisplay.h"
#include "tableservice/screens/CheckoutDevices.h"

#include <functional>
#include <memory>

namespace frontdesk {

// Runs a device step: a DeviceNotice is shown in the front desk's own box without "确定",
// another refusal as a warning, any other error goes to the application error handler.
// The caller goes on either way; answers whether the step ran through.
bool runDeviceStep(const std::function<void()>& step);

// Opens the drawer of the station settings in `section` (read again at every opening).
void openDrawerOfStation(const QString& section);

// The drawer and the display of the station settings in `section` for one checkout
// screen, with the program's display models.
std::unique_ptr<tableservice::CheckoutDevices>
stationCheckoutDevices(const QString& section, const DisplayModels& models,
                       platform::DisplayDrivers drivers = platform::displayDrivers());

} // namespace frontdesk
