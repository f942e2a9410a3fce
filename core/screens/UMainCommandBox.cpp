/*
 * Turns a text typed in the main window into one action on that window or on the shared
 * TZuzOvoPublic state. readCommand splits the text into a command and a value, with the operator's
 * administrator flag deciding refusals, and one switch carries the command out. Everything runs
 * inside guarded, so each return only leaves the lambda and an exception from any command ends in
 * the same place.
 */
#include "core/screens/UMainCommandBox.h"

#include "core/logic/CommandBox.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/Reservations.h"
#include "core/logic/Rights.h"
#include "core/screens/MenuDesign.h"
#include "core/screens/UBG.h"
#include "core/screens/UBaseSkin.h"
#include "core/screens/UMain.h"
#include "core/screens/UTX.h"

#include <QLineEdit>
#include <QSplitter>
#include <QSplitterHandle>
#include <QToolBar>

namespace core {

void runBoxCommand(TFrmMain& main, const QString& text)
{
    guarded([&] {
        TZuzOvoPublic& p = main.pub();
        const BoxAction action = readCommand(text, p.currentOperator.isAdmin());
        // No return follows this call, so a refused command stops here only when
        // requireAdministrator throws; otherwise the switch runs with action.command as it stands.
        if (action.refused)
            requireAdministrator(p.currentOperator);
        switch (action.command) {
        case BoxCommand::None:
        case BoxCommand::MenuBar:
            return;
        case BoxCommand::CheckOrder:
            CheckReservations(p.db(), {p.option.orderHour, p.option.orderOverMinuter}, p.orderScanRunning);
            return;
        case BoxCommand::DesignMenu:
            OpenMenuDesign();
            return;
        case BoxCommand::ToolBar:
            main.ToolBar1->setVisible(!main.ToolBar1->isVisible());
            return;
        case BoxCommand::NavBar: {
            // Both new states are read before anything changes, because showing or hiding a pane
            // makes the splitter update its handle too.
            const bool panel = !main.pnlNav->isVisible();
            QSplitterHandle* h = main.Splitter1->handle(1);
            const bool handle = h && !h->isVisible();
            main.pnlNav->setVisible(panel);
            main.navShown = panel;
            if (h)
                h->setVisible(handle);
            // A width of 1000 is split into 200 and 800; a width of 300 gives 200 and 200, since
            // the second share never drops below 200.
            if (handle && panel)
                main.Splitter1->setSizes({200, qMax(main.Splitter1->width() - 200, 200)});
            return;
        }
        case BoxCommand::Alerts:
            main.showAlerts(0);
            return;
        case BoxCommand::Reminder:
            (new TFrmTX)->show();
            return;
        case BoxCommand::Skin: {
            TFrmBaseSkin dlg(&main);
            dlg.exec();
            return;
        }
        case BoxCommand::Init:
            p.isInit = !p.isInit;
            main.edtOrder->setText(initModeText(p.isInit));
            return;
        case BoxCommand::ClearAccount:
            // Every bill, payment and stock movement goes: one more question first.
            if (askConfirm(QStringLiteral("清除帐套将删除所有营业数据，且不可恢复，确定要清除吗？")))
                ClearAccount(p.db());
            return;
        case BoxCommand::Time:
            if (TFrmBG* bg = main.background())
                bg->Timer1.setInterval(action.value);
            return;
        case BoxCommand::Function:
            main.openMenuFunction(action.value);
            return;
        }
    });
}

} // namespace core
