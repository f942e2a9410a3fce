/*
 * Starts the Mesaro front desk through the shared entry, without registering screens of its own.
 */
#include "programs/common/FrontDesk.h"

int main(int argc, char* argv[])
{
    return programs::runFrontDesk(argc, argv,
                                  {core::ProgramKind::Mesaro, QStringLiteral("Mesaro"),
                                   QStringLiteral("TFrmMainPOS"), QStringLiteral("FrmMainPOS")});
}
