/*
 * Builds the table service's checkout form with the front desk's variant and this station's
 * devices.
 */
#include "frontdesk/screens/PosCheckout.h"

#include "core/logic/Services.h"
#include "frontdesk/logic/PosSettings.h"
#include "frontdesk/logic/StationDisplay.h"
#include "frontdesk/screens/StationDevices.h"
#include "frontdesk/screens/UMain.h"

#include <QApplication>

namespace frontdesk {

tableservice::GathVariant posCheckoutVariant()
{
    tableservice::GathVariant v = tableservice::GathVariant::frontDesk(core::services().program);
    // The main window is looked up at each call, not when the variant is made, so the variant can
    // be built before that window exists; without one the answer is null.
    v.dataModule = []() -> core::TDM* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* station = qobject_cast<TFrmMainPOS*>(w))
                return &station->dm();
        return nullptr;
    };
    return v;
}

tableservice::TFrmGath* newPosCheckout()
{
    auto* form = new tableservice::TFrmGath;
    form->setVariant(posCheckoutVariant());
    form->setDevices(stationCheckoutDevices(QString::fromLatin1(kPosSetSection), mesaroDisplayModels()));
    return form;
}

} // namespace frontdesk
