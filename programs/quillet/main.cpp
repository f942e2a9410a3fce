/*
 * Starts the Quillet front desk through the shared entry, handing it the counter's screens to
 * register after the common ones.
 */
#include "counter/screens/RegisterScreens.h"
#include "programs/common/FrontDesk.h"

int main(int argc, char* argv[])
{
    return programs::runFrontDesk(argc, argv,
                                  {core::ProgramKind::Quillet, QStringLiteral("Quillet"),
                                   QStringLiteral("TFrmMainKC"), QStringLiteral("FrmMainKC"),
                                   &counter::registerScreens});
}
