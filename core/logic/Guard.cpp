#include "core/logic/Guard.h"
#include "core/logic/Errors.h"
#include "core/logic/Services.h"

#include <QTextStream>
#include <exception>

namespace core {

// The showing itself belongs to the handlers the screens install; what arrives before they
// are (or in a program without them) goes to standard error.
void reportError(const QString& text)
{
    if (const ErrorHandler handler = services().errorHandler)
        handler(text);
    else
        QTextStream(stderr) << text << Qt::endl;
}

void reportRefusal(const UserError& refusal)
{
    if (const RefusalHandler handler = services().refusalHandler)
        handler(refusal);
    else
        QTextStream(stderr) << refusal.text() << Qt::endl;
}

bool guarded(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const UserError& e) {
        // A refusal by a business rule is the operator's answer, not a fault to log.
        reportRefusal(e);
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
