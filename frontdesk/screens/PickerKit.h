// What the front desks' line pickers share: their panels of keys built from rows, with their scroll keys, and the station colours they take.
#pragma once
#include "core/logic/ProgramKind.h"
#include "frontdesk/screens/TouchKit.h"

#include <QSize>

namespace frontdesk {

// Sets a picker's panel to its key size; with `stationColours` its keys take panel11 and
// panel12 of the program's station section. Given scroll keys of the form's own bars
// scroll the panel while held, in place of the panel's own arrows.
void setUpPickerPanel(TButtonPanel* panel, const QSize& keySize, core::ProgramKind program, bool stationColours,
                      TSkinButton* up, TSkinButton* down);

// The function-key colours on every fixed key of the picker and the touch font, as each
// front-desk form takes them when it opens.
void colourPickerKeys(QWidget* picker);

} // namespace frontdesk
