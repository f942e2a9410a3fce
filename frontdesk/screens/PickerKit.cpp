#include "frontdesk/screens/PickerKit.h"

#include "frontdesk/logic/LinePickers.h"

namespace frontdesk {

TSkinButton* pickerKey(const QString& caption, const QString& name, QWidget* parent)
{
    auto* b = new TSkinButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumSize(80, 50);
    // Enter belongs to the picker's fields and lists, never to whichever key came first.
    b->setAutoDefault(false);
    return b;
}

TButtonPanel* pickerPanel(const QString& name, const QSize& keySize, core::ProgramKind program,
                          bool stationColours, QWidget* parent)
{
    auto* p = new TButtonPanel(parent);
    p->setObjectName(name);
    p->setButtonSize(keySize);
    if (stationColours) {
        const PickerKeyColours c = pickerKeyColours(program);
        p->setColours(colorFromWin(c.back), colorFromWin(c.font));
    }
    return p;
}

void colourPickerKeys(QWidget* picker)
{
    SetButtonColor(picker);
    applyTouchFont(picker, 14);
}

} // namespace frontdesk
