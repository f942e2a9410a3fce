// Mesaro's checkout: the table service's checkout screen with the front desk's ways and the station's drawer and display.
#pragma once
#include "tableservice/screens/UGath.h"

namespace frontdesk {

// The front desk's way of checking out, its card server reached through the station's data
// module.
tableservice::GathVariant posCheckoutVariant();

// A checkout screen set up for this station, as the touch board's "结账" opens it.
tableservice::TFrmGath* newPosCheckout();

} // namespace frontdesk
