/*
 * Runs maintenance on the business database: repair, clearing, training accounts, backup and
 * restore, plus a small progress window. The dialogs check rights, ask and report, while the work
 * itself is done by functions that receive the TDM. Calls that change data run inside guarded, and
 * where something must follow them, a flag or text declared outside carries the outcome past it. A
 * completed repair, a completed restore and an attempted backup go on to endProgram.
 */
#include "core/screens/UDataUpgrade.h"

#include "core/logic/DataMaintenance.h"
#include "core/logic/DataModule.h"
#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/Rights.h"
#include "core/logic/Services.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UUser1.h"
#include "platform/logic/ProgramFolder.h"

#include "ui_UBaseDataBR.h"
#include "ui_UBaseLearnAccount.h"
#include "ui_UDataUpgrade.h"
#include "ui_UInitSys.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>

namespace core {

namespace {

// Turns a missing data module or connection into a UserError, so call it inside guarded or a try
// block. The reference it returns has a DBCon that is not null.
TDM& requireDm(TDM* dm)
{
    if (!dm || !dm->DBCon)
        throw UserError(QStringLiteral("业务数据库尚未连接"));
    return *dm;
}

// Does nothing when no programEnder is set, so callers must be able to carry on after it returns.
void endProgram()
{
    if (const auto ender = services().programEnder)
        ender();
}

} // namespace

// ------------------------------------------------------------------ 数据维护

TFrmDataUpgrade::TFrmDataUpgrade(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmDataUpgrade>())
{
    ui->setupUi(this);
    connect(ui->btnRepair, &QPushButton::clicked, this, &TFrmDataUpgrade::btnRepairClick);
    connect(ui->btnClear, &QPushButton::clicked, this, &TFrmDataUpgrade::btnClearClick);
    connect(ui->btnLearn, &QPushButton::clicked, this, &TFrmDataUpgrade::btnLearnClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // A plain panel has no double-click signal, so the form watches its events and eventFilter
    // calls pnlBottomDblClick.
    ui->pnlBottom->installEventFilter(this);
    setDataModule(frameDataModule());
}

TFrmDataUpgrade::~TFrmDataUpgrade() = default;

// m_dm may be null here; the handlers find that out through requireDm when they need the database.
void TFrmDataUpgrade::setDataModule(TDM* dm)
{
    m_dm = dm;
    // The training copy is made from the live catalog of a single machine only.
    const bool learn = !isNetworkMode() && dm && dm->catalogName == QLatin1String("KaloDB101");
    ui->PageControl1->setTabVisible(ui->PageControl1->indexOf(ui->tsLearn), learn);
}

bool TFrmDataUpgrade::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->pnlBottom && event->type() == QEvent::MouseButtonDblClick) {
        pnlBottomDblClick();
        return true;
    }
    return TFrmBase::eventFilter(watched, event);
}

void TFrmDataUpgrade::btnRepairClick()
{
    // Stays false when a check, a refused question or an exception ends the repair early, so the
    // program is ended only after RepairDatabase has returned normally.
    bool done = false;
    guarded([&] {
        if (isNetworkMode()) {
            showInfo(QStringLiteral("网络版不可以使用此功能，请在数据服务器里进行操作！"));
            return;
        }
        requireAdministrator(golPub().currentOperator);
        TDM& dm = requireDm(m_dm);
        // The repair question comes up only once the administrator is confirmed, because || stops
        // at the first refusal.
        if (!confirmAdministrator(this) || !askConfirm(repairQuestion(dm)))
            return;
        RepairProgress progress;
        progress.overall = [this](int pos, int max) {
            ui->ProgressBar1->setMaximum(max);
            ui->ProgressBar1->setValue(pos);
            // Lets the bars repaint during the long repair. User input is held back, so no button
            // can start a second action in the middle of it.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        progress.columns = [this](int pos, int max) {
            // A Qt progress bar whose minimum and maximum are both 0 shows a busy animation, so a
            // max of 0 becomes 1.
            ui->ProgressBar2->setMaximum(qMax(1, max));
            ui->ProgressBar2->setValue(pos);
        };
        RepairDatabase(dm, progress);
        done = true;
    });
    if (done) {
        showInfo(QStringLiteral("修复数据完成，程序退出，请重新软件！"));
        endProgram();
    }
}

void TFrmDataUpgrade::btnClearClick()
{
    guarded([&] {
        requireAdministrator(golPub().currentOperator);
        TDM& dm = requireDm(m_dm);
        // Read once, before the dialogs, so the question and the clearing work with the same
        // choice.
        const bool masterToo = ui->chkNoBase->isChecked();
        if (!confirmAdministrator(this) || !askConfirm(clearDataQuestion(masterToo)))
            return;
        clearData(*dm.DBCon, masterToo);
        // Must follow clearData, otherwise the options held in memory would date from before the
        // clearing.
        golPub().LoadSysOption();
        ShowMsg(1134);
    });
}

void TFrmDataUpgrade::btnLearnClick()
{
    guarded([&] {
        if (isNetworkMode()) {
            showInfo(QStringLiteral("网络版不可以使用此功能，请在数据服务器里进行操作！"));
            return;
        }
        createLearnAccount(requireDm(m_dm));
        showInfo(QStringLiteral("学习帐套创建成功！"));
    });
}

void TFrmDataUpgrade::pnlBottomDblClick()
{
    guarded([&] {
        ListDatabaseTables(requireDm(m_dm));
        showInfo(QStringLiteral("Finish"));
    });
}

// ------------------------------------------------------------------ 数据操作

TFrmBaseDataBR::TFrmBaseDataBR(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseDataBR>())
{
    ui->setupUi(this);
    m_dm = frameDataModule();
    connect(ui->btnFile, &QToolButton::clicked, this, &TFrmBaseDataBR::btnFileClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmBaseDataBR::btnOKClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The OK button says what it does: the caption of the page shown.
    connect(ui->PageControl1, &QTabWidget::currentChanged, this,
            [this](int i) { ui->btnOK->setText(ui->PageControl1->tabText(i)); });
    // currentChanged fires only on a change, so the caption for the starting page is set by hand.
    ui->btnOK->setText(ui->PageControl1->tabText(ui->PageControl1->currentIndex()));
}

TFrmBaseDataBR::~TFrmBaseDataBR() = default;

void TFrmBaseDataBR::btnFileClick()
{
    const QString folder = platform::programPath(QStringLiteral("BackUp"));
    // Creates the folder when it is missing, so the file dialog has a place to open. A cancelled
    // dialog gives an empty name and leaves edtFile as it was.
    QDir().mkpath(folder);
    const QString filter = QStringLiteral("备份文件 (*.cbt)");
    const bool backup = ui->PageControl1->currentWidget() == ui->tsBackup;
    const QString file = askFile(backup ? Prompter::FileMode::Save : Prompter::FileMode::Open, folder, filter);
    if (!file.isEmpty())
        ui->edtFile->setText(file);
}

void TFrmBaseDataBR::btnOKClick()
{
    if (isNetworkMode()) {
        showInfo(QStringLiteral("网络版不可以使用此功能，请在数据服务器里进行数据备份，恢复操作！"));
        return;
    }
    if (!CheckRight(8, rightsMask(), false))
        return;
    // An empty name ends the action silently, before the database is touched.
    const QString file = backupFileName(ui->edtFile->text());
    if (file.isEmpty())
        return;
    const bool backup = ui->PageControl1->currentWidget() == ui->tsBackup;
    QString failure;
    guarded([&] {
        // Catching UserError here keeps its text for the messages below instead of letting guarded
        // handle it. The error from requireDm arrives this way too.
        try {
            if (backup)
                backupDatabase(requireDm(m_dm), file);
            else
                restoreDatabase(requireDm(m_dm), file);
        } catch (const UserError& e) {
            failure = e.text();
        }
    });
    if (backup) {
        // A backup that failed ends the program as well: the operator starts again clean.
        showInfo(failure.isEmpty() ? QStringLiteral("数据备份成功！程序退出，请重新启动软件！") : failure);
        endProgram();
        return;
    }
    if (!failure.isEmpty()) {
        // Adds the heading only where it is missing: "业务数据库尚未连接" gets "恢复失败！" on a line above it,
        // while a text that already starts with the heading is shown unchanged. The program keeps
        // running after such a failure.
        showWarning(failure.startsWith(QStringLiteral("恢复失败！")) ? failure
                                                                    : QStringLiteral("恢复失败！\n") + failure);
        return;
    }
    showInfo(QStringLiteral("数据恢复成功！程序退出，请重新启动软件！"));
    endProgram();
}

// ------------------------------------------------------------------ 学习帐套类别

TFrmBaseLearnAccount::TFrmBaseLearnAccount(TDM& dm, QWidget* parent)
    : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseLearnAccount>()), m_dm(dm)
{
    ui->setupUi(this);
    auto* group = new QButtonGroup(this);
    bool first = true;
    const QList<LearnAccountSet> sets = learnAccountSets();
    if (sets.isEmpty()) {
        // Nothing to choose: the training catalog is used as it stands.
        auto* none = new QLabel(QStringLiteral("没有准备好的学习帐套，按“确定”直接使用现有的学习帐套。"), ui->rgAccount);
        none->setObjectName(QStringLiteral("lblNoSets"));
        none->setWordWrap(true);
        ui->rgAccount->layout()->addWidget(none);
    }
    // Buttons are added in the order of the sets, which btnOKClick relies on to turn a button's
    // position into a set.
    for (const LearnAccountSet& set : sets) {
        auto* b = new QRadioButton(set.name, ui->rgAccount);
        ui->rgAccount->layout()->addWidget(b);
        group->addButton(b);
        if (first)
            b->setChecked(true);
        first = false;
    }
    // Set before the signal is connected, so showing the stored choice does not write it again.
    // Later toggles are passed on at once and stay even if the dialog is closed without OK.
    ui->chkNotRun->setChecked(LearnAccountNotRun());
    connect(ui->chkNotRun, &QCheckBox::toggled, this, [](bool on) { setLearnAccountNotRun(on); });
    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmBaseLearnAccount::btnOKClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmBaseLearnAccount::~TFrmBaseLearnAccount() = default;

void TFrmBaseLearnAccount::btnOKClick()
{
    const QList<QRadioButton*> buttons = ui->rgAccount->findChildren<QRadioButton*>();
    // No buttons means no sets were found, so the dialog is accepted without restoring anything.
    if (buttons.isEmpty()) {
        accept();
        return;
    }
    int chosen = -1;
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            chosen = i;
    if (chosen < 0) {
        ShowMsg(1142);
        return;
    }
    // The list is read anew here and may be shorter than when the buttons were made. With three
    // buttons and two sets now, choosing the third gives index 2, which is not below 2, and
    // nothing happens.
    const QList<LearnAccountSet> sets = learnAccountSets();
    if (chosen >= sets.size())
        return;
    bool ok = false;
    guarded([&] {
        restoreLearnAccount(m_dm, sets[chosen]);
        ok = true;
    });
    // A failed restore leaves the dialog open, so another set can be chosen.
    if (ok)
        accept();
}

// ------------------------------------------------------------------ progress of the menu builder

TFrmInitSys::TFrmInitSys(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmInitSys>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::FramelessWindowHint);
}

TFrmInitSys::~TFrmInitSys() = default;

// Starts a new run at 0. A maximum of 0 becomes 1, which keeps Qt from showing its busy animation.
void TFrmInitSys::setRange(int maximum)
{
    ui->ProgressBar1->setRange(0, qMax(1, maximum));
    ui->ProgressBar1->setValue(0);
}

// Advances by one and stops at the maximum: at 5 of 5 a further step gives min(5, 6) = 5. Events
// are then processed without user input, so the window repaints while the caller's loop is still
// running.
void TFrmInitSys::step()
{
    ui->ProgressBar1->setValue(qMin(ui->ProgressBar1->maximum(), ui->ProgressBar1->value() + 1));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace core
