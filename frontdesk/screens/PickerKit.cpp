/*
 * Fits a line picker's button panel with its key size, optional station colours and scroll keys,
 * and passes the function-key colours and the touch font to the picker itself.
 */
#include "frontdesk/screens/PickerKit.h"

#include "frontdesk/logic/LinePickers.h"

namespace frontdesk {

void setUpPickerPanel(TButtonPanel* panel, const QSize& keySize, core::ProgramKind program, bool stationColours,
                      TSkinButton* up, TSkinButton* down)
{
    panel->setButtonSize(keySize);
    if (stationColours) {
        const PickerKeyColours c = pickerKeyColours(program);
        panel->setColours(colorFromWin(c.back), colorFromWin(c.font));
    }
    // Both keys must be given; with only one, the panel keeps its own arrows. A second call would
    // connect the keys again and scroll two rows per click.
    if (up && down) {
        panel->upKey()->hide();
        panel->downKey()->hide();
        QObject::connect(up, &QPushButton::clicked, panel, [panel] { panel->scrollBy(-1); });
        QObject::connect(down, &QPushButton::clicked, panel, [panel] { panel->scrollBy(1); });
    }
}

void colourPickerKeys(QWidget* picker)
{
    SetButtonColor(picker);
    applyTouchFont(picker, 14);
}

} // namespace frontdesk
