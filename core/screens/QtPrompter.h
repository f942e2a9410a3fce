// The programs' prompter: message boxes, questions, input boxes and file and colour choices as modal Qt dialogs, and askColor in QColor terms.
#pragma once
#include "core/logic/Prompter.h"

#include <QColor>

namespace core {

// The prompter of the programs: modal boxes on the active window.
class QtPrompter : public Prompter
{
public:
    void message(Kind kind, const QString& text, const QString& title = {}) override;
    bool confirm(const QString& text, const QString& title = {}) override;
    bool input(const QString& prompt, QString* value, bool secret = false,
               const QString& title = {}) override;
    bool chooseFile(FileMode mode, QString* file, const QString& filter = {},
                    const QString& title = {}) override;
    bool chooseColor(quint32* rgb, const QString& title = {}) override;
};

// The colour chosen through the installed prompter, starting from `current`; an invalid
// colour when cancelled.
QColor askColor(const QColor& current, const QString& title = {});

} // namespace core
