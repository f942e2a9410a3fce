/*
 * Answers an unexpected error with the boxes that errorResponse works out, and ties that handling
 * to the program's services. The program kind and the way to end are captured at installation, so
 * the service handlers need only the error itself.
 */
#include "core/screens/UAppError.h"
#include "core/logic/Prompter.h"
#include "core/logic/StartUp.h"
#include "core/logic/Services.h"
#include "core/screens/ShowMessage.h"

namespace core {

void ApplicationEvents1Exception(ProgramKind kind, const QString& text,
                                 const std::function<void()>& terminate)
{
    const ErrorResponse r = errorResponse(kind, text);
    for (int i = 0; i < r.boxes.size(); ++i) {
        showInfo(r.boxes.at(i));
        // The text is logged once, after the first box, however many boxes follow.
        if (i == 0) {
            // A log that cannot be written must not hide the error itself.
            try {
                writeErrorLog(kind, text);
            } catch (...) {
            }
        }
        // Ending waits until the second box has been shown; an empty callback is skipped.
        if (i == 1 && r.terminate && terminate)
            terminate();
    }
}

void installAppErrorHandler(ProgramKind kind, std::function<void()> terminate)
{
    Services& s = services();
    s.errorHandler = [kind, terminate = std::move(terminate)](const QString& text) {
        ApplicationEvents1Exception(kind, text, terminate);
    };
    s.refusalHandler = [kind](const UserError& refusal) { showRefusal(refusal, kind); };
}

} // namespace core
