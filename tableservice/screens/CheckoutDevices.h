// The devices of a checkout screen: the cash drawer, and the customer display where the station has one.
#pragma once
#include "tableservice/logic/Checkout.h"

#include <QString>
#include <memory>

namespace tableservice {

// What the checkout screen asks of the station's devices. None of them stops the checkout:
// each shows its own messages and the screen goes on.
class CheckoutDevices
{
public:
    virtual ~CheckoutDevices() = default;
    // The screen has shown: the display greets the guest.
    virtual void opened() {}
    // An amount for the guest: "合计:" after each recalculation, "实收:" after a payment,
    // "找赎:" after the settle.
    virtual void show(const QString& label, const QString& amount) {}
    // What the recalculation hands its amount due to; empty without a display.
    virtual CustomerDisplay amountDue() { return {}; }
    // "开钱箱", and the settle before its transaction.
    virtual void openDrawer() = 0;
    // The screen closes.
    virtual void closed() {}
};

// The back office's: the drawer of the options OpenBox and BoxFile on the machine's printer
// port, and no display.
std::unique_ptr<CheckoutDevices> backOfficeCheckoutDevices();

} // namespace tableservice
