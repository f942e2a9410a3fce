// The programs' prompter: message boxes, questions and input boxes as modal Qt dialogs.
#pragma once
#include "core/logic/Prompter.h"

namespace core {

// The prompter of the programs: modal boxes on the active window.
class QtPrompter : public Prompter
{
public:
    void message(Kind kind, const QString& text, const QString& title = {}) override;
    bool confirm(const QString& text, const QString& title = {}) override;
    bool input(const QString& prompt, QString* value, bool secret = false,
               const QString& title = {}) override;
};

} // namespace core
