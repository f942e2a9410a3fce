/*
 * Supplies the back office's checkout devices: only the drawer does something, while the display
 * calls keep the base class's empty bodies.
 */
#include "tableservice/screens/CheckoutDevices.h"

#include "core/logic/Guard.h"
#include "core/screens/GolPub.h"
#include "platform/logic/SettingsStore.h"
#include "tableservice/logic/CashBox.h"

namespace tableservice {

namespace {

class BackOfficeDevices : public CheckoutDevices
{
public:
    void openDrawer() override
    {
        // The device setting is read at each opening, under the same guard as the opening itself.
        core::guarded([] {
            OpenCashDrawer(core::golPub().option,
                           drawerDevice(platform::readRegistryValue(QString::fromLatin1(kDrawerDeviceSetting))));
        });
    }
};

} // namespace

std::unique_ptr<CheckoutDevices> backOfficeCheckoutDevices()
{
    return std::make_unique<BackOfficeDevices>();
}

} // namespace tableservice
