// What the front desks' line pickers share: their keys, their panels of keys built from rows, and the station colours both take.
#pragma once
#include "core/logic/ProgramKind.h"
#include "frontdesk/screens/TouchKit.h"

#include <QSize>
#include <QString>

namespace frontdesk {

// A key of a picker's fixed bars, found by tests and the colour routine by its name.
TSkinButton* pickerKey(const QString& caption, const QString& name, QWidget* parent);

// A panel of keys of the given size; with `stationColours` its keys take panel11 and
// panel12 of the program's station section.
TButtonPanel* pickerPanel(const QString& name, const QSize& keySize, core::ProgramKind program,
                          bool stationColours, QWidget* parent);

// The function-key colours on every fixed key of the picker, as each front-desk form
// takes them when it opens.
void colourPickerKeys(QWidget* picker);

} // namespace frontdesk
