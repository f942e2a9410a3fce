/*
 * Keeps a plain pointer to the shared object without owning it; golPub throws until setGolPub has
 * stored a non-null one.
 */
#include "core/screens/GolPub.h"
#include "core/logic/Errors.h"

namespace core {

namespace {
TZuzOvoPublic*& instanceSlot()
{
    static TZuzOvoPublic* p = nullptr;
    return p;
}
} // namespace

TZuzOvoPublic& golPub()
{
    if (!instanceSlot())
        throw Error(QStringLiteral("共享对象尚未创建"));
    return *instanceSlot();
}

bool hasGolPub()
{
    return instanceSlot() != nullptr;
}

void setGolPub(TZuzOvoPublic* pub)
{
    instanceSlot() = pub;
}

} // namespace core
