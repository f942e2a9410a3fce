/*
 * Moves the whole bill of a table to another table: one free function does the move and reports
 * what went wrong with it, and the dialog below collects the target. setVisit stores the source
 * table and bill, rebuilds the type tabs and fills the list; a click copies an entry into the two
 * edits, and OK sends whatever the edits then hold. A non-empty answer from the move counts as
 * success, is kept in m_result and closes the dialog. setVisit has to run before OK, because the
 * source of the move is taken from m_visit.
 */
#include "tableservice/screens/UBaseChangeRoom.h"

#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/logic/StartUp.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "tableservice/logic/TableBoard.h"
#include "tableservice/screens/UBaseLinkRoom.h"
#include "ui_UBaseChangeRoom.h"

#include <QShortcut>

namespace tableservice {

// Two kinds of failure leave by different ways: a DbError ends here in an empty answer, while
// other errors pass through to the caller.
QString runWholeBillMove(const QString& R_ID, const QString& BNo, const QString& target, const QString& remark,
                         const MoveVariant& variant)
{
    const bool backOffice = variant.program == core::ProgramKind::Corvane;
    MoveResult r;
    try {
        r = moveBill(core::golPub().db(), R_ID, BNo, target, remark, currentMoveOptions(variant));
    } catch (const core::DbError& e) {
        // Nothing of the move was kept; the operator sees the move's own message.
        try {
            // A log that cannot be written must not keep the operator from seeing message 1105, so
            // its own error is swallowed.
            core::writeErrorLog(variant.program, e.text());
        } catch (const core::Error&) {
        }
        core::ShowMsg(QStringLiteral("1105"), false, variant.program);
        return {};
    }
    // The kitchen still prints for the old table until it hears of the move.
    if (!r.noticeError.isEmpty()) {
        // The bill has already moved at this point, so this is a warning and the new table is
        // still returned.
        if (backOffice)
            core::showWarning(moveNoticeFailureText(r.noticeError));
        else
            core::ShowDlg(moveNoticeFailureText(r.noticeError), false);
    }
    return r.table;
}

TFrmBaseChangeRoom::TFrmBaseChangeRoom(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseChangeRoom>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseChangeRoom"));
    ui->tabType->setExpanding(false);
    connect(ui->tabType, &QTabBar::currentChanged, this, &TFrmBaseChangeRoom::tabTypeChange);
    connect(ui->lstRoom, &QListWidget::itemClicked, this, &TFrmBaseChangeRoom::lstRoomClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmBaseChangeRoom::btnOKClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &TFrmBaseChangeRoom::btnCloseClick);
    new QShortcut(QKeySequence(Qt::Key_F4), this, [this] { btnOKClick(); });
}

TFrmBaseChangeRoom::~TFrmBaseChangeRoom() = default;

void TFrmBaseChangeRoom::setVisit(const TableVisit& visit)
{
    m_visit = visit;
    m_result.clear();
    core::guarded([&] {
        // Removing and adding tabs changes the current index; unblocked, those signals would run
        // loadTables on a half-built tab bar. The list is loaded once, after the block has ended.
        const QSignalBlocker quiet(ui->tabType);
        while (ui->tabType->count() > 0)
            ui->tabType->removeTab(0);
        ui->tabType->addTab(QStringLiteral("全部"));
        for (const RoomType& t : loadRoomTypes(core::golPub().db()))
            ui->tabType->addTab(t.name);
        ui->tabType->setCurrentIndex(0);
    });
    loadTables();
}

void TFrmBaseChangeRoom::loadTables()
{
    core::guarded([&] {
        const int tab = ui->tabType->currentIndex();
        // Tab 0 and "no tab" (-1) both give an empty type, which stands for no filter.
        const QString type = tab > 0 ? ui->tabType->tabText(tab) : QString();
        ui->lstRoom->clear();
        for (const MoveTable& t : loadFreeTables(core::golPub().db(), type)) {
            auto* item = new QListWidgetItem(t.R_ID + QLatin1Char('\n') + t.TZContent, ui->lstRoom);
            // Code and name are stored apart from the two-line caption, so a click needs no
            // splitting of text.
            item->setData(Qt::UserRole, t.R_ID);
            item->setData(Qt::UserRole + 1, t.TZContent);
            item->setTextAlignment(Qt::AlignCenter);
        }
    });
}

void TFrmBaseChangeRoom::tabTypeChange(int)
{
    loadTables();
}

void TFrmBaseChangeRoom::lstRoomClick(QListWidgetItem* item)
{
    if (!item)
        return;
    ui->edtRoom->setText(item->data(Qt::UserRole).toString());
    ui->edtRemark->setText(item->data(Qt::UserRole + 1).toString());
}

void TFrmBaseChangeRoom::btnOKClick()
{
    QString moved;
    // There are three outcomes: a table name closes the dialog, a thrown refusal makes ran false
    // and reloads the list, and a database failure already reported inside leaves ran true with
    // moved empty, so the dialog just stays as it is.
    const bool ran = core::guarded(
        [&] { moved = runWholeBillMove(m_visit.R_ID, m_visit.BNo, ui->edtRoom->text(), ui->edtRemark->text(), {}); });
    if (!moved.isEmpty()) {
        m_result = moved;
        accept();
        return;
    }
    if (!ran)
        loadTables();   // the table may have been taken meanwhile: show the truth
}

void TFrmBaseChangeRoom::btnCloseClick()
{
    reject();
}

} // namespace tableservice
