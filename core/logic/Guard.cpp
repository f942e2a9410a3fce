#include "core/logic/Guard.h"
#include "core/logic/Errors.h"
#include "core/logic/Prompter.h"

#include <exception>

namespace core {

namespace {
ErrorHandler& handlerSlot()
{
    static ErrorHandler h;
    return h;
}
} // namespace

ErrorHandler installErrorHandler(ErrorHandler handler)
{
    ErrorHandler old = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return old;
}

void reportError(const QString& text)
{
    if (handlerSlot())
        handlerSlot()(text);
    else
        showError(text);
}

bool guarded(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const UserError& e) {
        // A refusal by a business rule is the operator's answer, not a fault to log.
        showWarning(e.text());
    } catch (const Error& e) {
        reportError(e.text());
    } catch (const std::exception& e) {
        reportError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportError(QStringLiteral("未知错误"));
    }
    return false;
}

} // namespace core
