/*
 * Starts a CostingRun from the button, turns its progress into two percentages and acts on its
 * outcome. The run object is made at the first click, belongs to the window and is started again
 * by later clicks. The button stays disabled from the start until runEnded, and done() holds back
 * the closing of the window until the run has stopped.
 */
#include "stock/screens/UBaseCalCPMertic.h"

#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/GolPub.h"
#include "stock/screens/UBaseNOFaction.h"
#include "ui_UBaseCalCPMertic.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace stock {

namespace {

// Widened before multiplying, since done * 100 leaves the int range above 21,474,836. The division
// cuts off, so 1 of 3 gives 33, and a total of zero or less counts as complete.
int percent(int done, int total)
{
    return total <= 0 ? 100 : int(qint64(done) * 100 / total);
}

} // namespace

TFrmBaseCalCPMertic::TFrmBaseCalCPMertic(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseCalCPMertic>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseCalCPMertic"));
    setFunctionTag(kTagCosting);
    lblInfo1 = ui->lblInfo1;
    lblInfo2 = ui->lblInfo2;
    lblInfo3 = ui->lblInfo3;
    pbBills = ui->pbBills;
    pbRows = ui->pbRows;
    btnCal = ui->btnCal;
    btnClose = ui->btnClose;
    connect(btnCal, &QPushButton::clicked, this, &TFrmBaseCalCPMertic::btnCalClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmBaseCalCPMertic::~TFrmBaseCalCPMertic() = default;

void TFrmBaseCalCPMertic::btnCalClick()
{
    if (isRunning())
        return;
    core::guarded([&] {
        // Connected once with the object; connecting at each click would call both handlers
        // several times per signal.
        if (!m_run) {
            m_run = new CostingRun(core::golPub().db(), this);
            connect(m_run, &CostingRun::progress, this, &TFrmBaseCalCPMertic::showProgress);
            connect(m_run, &CostingRun::finished, this, &TFrmBaseCalCPMertic::runEnded);
        }
        btnCal->setEnabled(false);
        pbBills->setValue(0);
        pbRows->setValue(0);
        m_run->start();
    });
}

void TFrmBaseCalCPMertic::showProgress(const CostingProgress& p)
{
    pbBills->setValue(percent(p.done, p.total));
    pbRows->setValue(percent(p.rowsDone, p.rowsTotal));
}

void TFrmBaseCalCPMertic::runEnded()
{
    btnCal->setEnabled(true);
    const CostingOutcome& out = m_run->outcome();
    switch (out.state) {
    case CostingOutcome::Done:
        pbBills->setValue(100);
        pbRows->setValue(100);
        core::showInfo(QStringLiteral("核算用料完成！"));
        accept();
        return;
    // The window stays open, so the run can be started again once the listed dishes are completed.
    // The braces are required because later case labels may not jump past the construction of
    // list.
    case CostingOutcome::Incomplete: {
        core::showInfo(QStringLiteral("出品资料不完整，不可以核算用料，请先把资料填写完整！"));
        TFrmBaseNOFaction list(out.incomplete, rightsMask(), this);
        list.exec();
        return;
    }
    case CostingOutcome::Failed:
        core::showError(out.error);
        return;
    case CostingOutcome::Cancelled:
        return;
    }
}

void TFrmBaseCalCPMertic::done(int r)
{
    // The batch in hand is finished whole; what is left waits for the next run.
    if (isRunning()) {
        // Cancelling comes before waiting, or the wait would last for the whole run. accept() and
        // reject() both lead through here.
        m_run->cancel();
        m_run->wait();
    }
    core::TFrmBase::done(r);
}

} // namespace stock
