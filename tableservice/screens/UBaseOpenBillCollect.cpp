/*
 * Loads the bills of a time window into m_loaded, derives the visible list m_shown from it and
 * fills the grid in the same order, so a grid row number is an index into m_shown. Filtering works
 * on the loaded rows alone; refreshing, a finished correction and a return from the checkout go
 * back to the database through loadBills. The m_filtered flag decides whether the typed filter
 * applies to each new list. Columns exist only after the first showBills, so the stored grid
 * layout is applied after loading.
 */
#include "tableservice/screens/UBaseOpenBillCollect.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/logic/RoomStatus.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UFunctions.h"
#include "tableservice/logic/Settle.h"
#include "tableservice/screens/ReportWindow.h"
#include "tableservice/screens/TableScreens.h"
#include "tableservice/screens/UBaseSelPDMemo.h"
#include "ui_UBaseOpenBillCollect.h"

#include <QEvent>
#include <QMenu>

namespace tableservice {

namespace {

// Red while open; closed: black paid, brown (the colour value 128) walked out, blue void.
QColor billTextColour(BillCheckColour colour)
{
    // Paid leaves the switch and shares the black return at the end, which also gives a defined
    // result for a value outside the listed cases.
    switch (colour) {
    case BillCheckColour::Open: return QColor(Qt::red);
    case BillCheckColour::Paid: break;
    case BillCheckColour::WalkOut: return core::windowsColor(128, QColor(Qt::black));
    case BillCheckColour::Void: return QColor(Qt::blue);
    }
    return QColor(Qt::black);
}

} // namespace

TFrmBaseOpenBillCollect::TFrmBaseOpenBillCollect(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseOpenBillCollect>())
{
    ui->setupUi(this);
    const QDate today = QDate::currentDate();
    ui->Date1->setDate(today);
    ui->Date2->setDate(today);
    ui->Time1->setTime(QTime(0, 0));
    // The day's last minute counts whole, so a bill opened at 23:59:30 is listed.
    ui->Time2->setTime(QTime(23, 59, 59));
    // Only the empty menu is made here; FormShow fills it with the shifts.
    m_shiftMenu = new QMenu(ui->btnShift);
    m_shiftMenu->setObjectName(QStringLiteral("pmShift"));
    ui->btnShift->setMenu(m_shiftMenu);

    // The grid asks for colours by row number, possibly while showBills has already replaced
    // m_shown but not yet the grid's rows. If the list shrinks from ten bills to three, a request
    // for row 7 gets the paid colour instead of reading past the end.
    ui->grdBills->setRowColours([this](int row) {
        core::RowColours c;
        c.text = billTextColour(row < m_shown.size() ? billCheckColour(m_shown.at(row)) : BillCheckColour::Paid);
        return c;
    });
    // The panel has no double-click signal to connect to, so eventFilter watches its events.
    ui->pnlTop->installEventFilter(this);

    connect(ui->btnRefresh, &QPushButton::clicked, this, &TFrmBaseOpenBillCollect::btnRefreshClick);
    connect(ui->btnQuery, &QPushButton::clicked, this, &TFrmBaseOpenBillCollect::btnQueryClick);
    connect(ui->btnDetail, &QPushButton::clicked, this, &TFrmBaseOpenBillCollect::btnDetailClick);
    connect(ui->grdBills, &core::DataGrid::rowActivated, this, [this] { btnDetailClick(); });
    connect(ui->btnWalkOut, &QPushButton::clicked, this, &TFrmBaseOpenBillCollect::btnWalkOutClick);
    connect(ui->btnReopen, &QPushButton::clicked, this, &TFrmBaseOpenBillCollect::btnReopenClick);
    connect(ui->btnVoid, &QPushButton::clicked, this, &TFrmBaseOpenBillCollect::btnVoidClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Stands in this file because deleting the Ui object needs its complete class, which the header
// does not include.
TFrmBaseOpenBillCollect::~TFrmBaseOpenBillCollect() = default;

core::DataGrid* TFrmBaseOpenBillCollect::grid() const
{
    return ui->grdBills;
}

// Clearing the menu first keeps shifts from being listed twice when the form is shown again. The
// filter is switched off so the screen starts with the whole window. ApplyGridDict comes last: it
// needs the columns that loadBills creates, and a stored layout then takes precedence over the one
// from giveFirstLayout.
void TFrmBaseOpenBillCollect::FormShow()
{
    core::TFrmBase::FormShow();
    core::guarded([this] {
        m_shiftMenu->clear();
        FillShiftMenu(m_shiftMenu, [this](qint64 key) { shiftChosen(key); });
        m_filtered = false;
        loadBills();
        core::ApplyGridDict(ui->grdBills, objectName());
    });
}

void TFrmBaseOpenBillCollect::showEvent(QShowEvent* e)
{
    core::TFrmBase::showEvent(e);
    showAsReportWindow(this);
}

// QDialog sends both accept and reject through done, so the column layout is saved whichever way
// the window is closed. It is saved before the base class ends the dialog.
void TFrmBaseOpenBillCollect::done(int r)
{
    core::guarded([this] { core::SaveGridDict(ui->grdBills, objectName()); });
    core::TFrmBase::done(r);
}

// A double click on the top panel opens the column setup, and the layout is applied again only
// when that returns true. The click is consumed either way; all other events go on to the base
// class.
bool TFrmBaseOpenBillCollect::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->pnlTop && event->type() == QEvent::MouseButtonDblClick) {
        if (core::GridColumnSetup(objectName()))
            core::guarded([this] { core::ApplyGridDict(ui->grdBills, objectName()); });
        return true;
    }
    return core::TFrmBase::eventFilter(watched, event);
}

void TFrmBaseOpenBillCollect::loadBills()
{
    const core::Row* before = currentBill();
    // The key is copied out because currentBill points into m_shown, which showBills is about to
    // replace. If the bill with key 42 was in row 5 and a newer list has it in row 6, the loop
    // below selects row 6. A bill that has dropped out of the window or the filter is not found,
    // and no row is selected here.
    const qint64 key = before ? before->integer(QStringLiteral("Aut_ID")) : 0;
    m_loaded = loadBillCheck(core::golPub().db(), QDateTime(ui->Date1->date(), ui->Time1->time()),
                             QDateTime(ui->Date2->date(), ui->Time2->time()));
    showBills();
    // The bill just corrected or looked at stays the current one.
    for (int row = 0; row < m_shown.size(); ++row)
        if (m_shown.at(row).integer(QStringLiteral("Aut_ID")) == key) {
            ui->grdBills->view()->setCurrentIndex(ui->grdBills->model()->index(row, 0));
            break;
        }
}

// Reads the controls as they stand at the moment of the call, so a reload under an active filter
// uses the present text and not the text from when the query button was pressed. With neither
// finished nor open checked, both kinds are listed.
BillCheckFilter TFrmBaseOpenBillCollect::typedFilter() const
{
    BillCheckFilter f;
    f.BNo = ui->edtBNo->text().trimmed();
    f.X_ID = ui->edtXID->text().trimmed();
    f.C_Name = ui->edtClient->text().trimmed();
    f.V_ID = ui->edtVID->text().trimmed();
    f.state = ui->rbFinished->isChecked() ? BillListFilter::Finished
        : ui->rbOpen->isChecked()         ? BillListFilter::Open
                                          : BillListFilter::All;
    f.onAccount = ui->chkGD->isChecked();
    return f;
}

void TFrmBaseOpenBillCollect::showBills()
{
    // The filter always starts from m_loaded, never from the previous m_shown, so loosening a
    // condition brings bills back without a database query.
    m_shown = m_filtered ? filterBillCheck(m_loaded, typedFilter()) : m_loaded;
    core::GridModel* model = ui->grdBills->model();
    // Has to be read before setRows, which gives the model its columns. It is true only for the
    // first fill, so later fills leave the layout arranged by the operator alone.
    const bool first = model->columnCount() == 0;
    QStringList fields;
    // Field names come from the first bill, as all rows share one query. An empty list has no row
    // to ask: the first time the names come from the database, so the grid gets its headings even
    // without bills, and later the model's own names are kept.
    if (!m_shown.isEmpty())
        for (int i = 0; i < m_shown.first().count(); ++i)
            fields << m_shown.first().fieldName(i);
    else
        fields = first ? billCheckFields(core::golPub().db()) : model->fields();
    QList<QVariantList> values;
    values.reserve(m_shown.size());
    for (const core::Row& r : std::as_const(m_shown)) {
        QVariantList v;
        v.reserve(fields.size());
        for (const QString& f : std::as_const(fields)) {
            // A null date stays null, so an unpaid bill shows an empty GathDate cell instead of a
            // converted value.
            const bool dated = f.compare(QLatin1String("X_Date"), Qt::CaseInsensitive) == 0
                || f.compare(QLatin1String("GathDate"), Qt::CaseInsensitive) == 0;
            // Both engines show a date-time alike only once it is read as one.
            v << (dated && !r.isNull(f) ? QVariant(r.dateTime(f)) : r.value(f));
        }
        values << v;
    }
    ui->grdBills->setRows(fields, values);
    if (first)
        giveFirstLayout();
}

// Moves the listed columns out of all one by one, in the order of kShown, and appends the
// remainder hidden. From Aut_ID, X_ID, BNo the result is BNo, X_ID and then Aut_ID, hidden. A
// listed field that the query does not return is simply skipped.
void TFrmBaseOpenBillCollect::giveFirstLayout()
{
    // Until the dictionary holds a layout of this screen (which it takes from this one),
    // the columns staff look at come first and the rest of the bill's columns are hidden.
    struct Shown
    {
        const char* field;
        const char* title;
        core::ColumnFormat format;
    };
    static const Shown kShown[] = {
        {"BNo", "流水号", core::ColumnFormat::Text},          {"X_ID", "手工单号", core::ColumnFormat::Text},
        {"R_ID", "房台", core::ColumnFormat::Text},           {"R_Name", "房台名称", core::ColumnFormat::Text},
        {"X_Date", "开台时间", core::ColumnFormat::DateTime}, {"MNum", "人数", core::ColumnFormat::Quantity},
        {"C_Name", "客户", core::ColumnFormat::Text},         {"V_ID", "会员号", core::ColumnFormat::Text},
        {"Total", "应收金额", core::ColumnFormat::Money},      {"GathTotal", "实收金额", core::ColumnFormat::Money},
        {"GathDate", "结账时间", core::ColumnFormat::DateTime}, {"GathName", "收银员", core::ColumnFormat::Text},
        {"isFinish", "结账", core::ColumnFormat::Check},       {"isGD", "挂账", core::ColumnFormat::Check},
        {"GathRemark", "说明", core::ColumnFormat::Text},
    };
    QList<core::GridColumnState> all = ui->grdBills->columnStates();
    QList<core::GridColumnState> ordered;
    for (const Shown& s : kShown)
        for (int i = 0; i < all.size(); ++i)
            if (all[i].field.compare(QLatin1String(s.field), Qt::CaseInsensitive) == 0) {
                // takeAt shortens the list being searched, so the break below must follow at once;
                // going on would skip the column that moved into place i. It also ensures that
                // what is left in all are exactly the unlisted columns.
                core::GridColumnState c = all.takeAt(i);
                c.title = QString::fromUtf8(s.title);
                c.format = c.baseFormat = s.format;
                c.visible = true;
                ordered << c;
                break;
            }
    for (core::GridColumnState c : std::as_const(all)) {
        c.visible = false;
        ordered << c;
    }
    ui->grdBills->setColumnStates(ordered);
}

// Falls back to the first bill when the grid has no valid current row, so it returns null only for
// an empty list. The pointer refers to an element of m_shown and must not be used after showBills
// or loadBills has run.
const core::Row* TFrmBaseOpenBillCollect::currentBill() const
{
    const int row = ui->grdBills->currentRow();
    if (m_shown.isEmpty())
        return nullptr;
    return &m_shown.at(row >= 0 && row < m_shown.size() ? row : 0);
}

// Drops the filter but leaves the typed conditions in their fields, so the query button can apply
// them again.
void TFrmBaseOpenBillCollect::btnRefreshClick()
{
    core::guarded([this] {
        m_filtered = false;
        loadBills();
    });
}

// Changed dates or times have no effect here, since only rows already loaded are searched. The
// flag stays set, so later reloads keep the filter until a refresh or a new showing of the form.
void TFrmBaseOpenBillCollect::btnQueryClick()
{
    core::guarded([this] {
        m_filtered = true;
        showBills();
    });
}

// Sets only the window; the bills are fetched at the next reload. For a shift from 22:00:00 to
// 06:00:00, Date2 becomes the day after Date1, while 09:00:00 to 17:00:00 keeps both on the same
// day. Date2 is set in both cases, so choosing a day shift after a night shift takes the extra day
// away again. An unknown shift leaves all four fields unchanged.
void TFrmBaseOpenBillCollect::shiftChosen(qint64 key)
{
    core::guarded([&] {
        QString begin, end, order;
        if (!GetShiftTimes(core::golPub().db(), key, begin, end, order))
            return;
        const QTime from = QTime::fromString(begin, QStringLiteral("HH:mm:ss"));
        const QTime to = QTime::fromString(end, QStringLiteral("HH:mm:ss"));
        ui->Time1->setTime(from);
        ui->Time2->setTime(to);
        // A period past midnight ends on the next day, or its window would hold nothing.
        ui->Date2->setDate(to < from ? ui->Date1->date().addDays(1) : ui->Date1->date());
    });
}

void TFrmBaseOpenBillCollect::btnDetailClick()
{
    core::guarded([this] {
        const core::Row* bill = currentBill();
        if (!bill)
            return;
        // The checkout takes payment, so it opens only for an operator with the table
        // board's payment right, whatever screen it is reached from.
        core::TZuzOvoPublic& pub = core::golPub();
        // The mask is asked for under the table board's tag, not this screen's, and the same mask
        // is handed on to the checkout.
        const int boardMask = core::GetRight(pub.db(), core::rightsContextOf(pub), kTagTableBoard);
        core::CheckRight(kSettleRightBit, boardMask, true);
        TableVisit visit;
        // Table code and bill number are copied into the visit, so nothing depends on the row once
        // the list is reloaded below.
        visit.R_ID = bill->text(QStringLiteral("R_ID"));
        visit.BNo = bill->text(QStringLiteral("BNo"));
        runVisitScreen(kTagCheckout, boardMask, visit, this);
        // The checkout may have changed the bill's outcome, so the list is read again however it
        // was left.
        loadBills();
    });
}

void TFrmBaseOpenBillCollect::btnWalkOutClick()
{
    correct(BillCorrection::WalkOut);
}

void TFrmBaseOpenBillCollect::btnReopenClick()
{
    correct(BillCorrection::Reopen);
}

void TFrmBaseOpenBillCollect::btnVoidClick()
{
    correct(BillCorrection::Void);
}

// Common path of the three corrections. Each step can end it without a change: the bill's state or
// the operator's rights do not allow the kind, the question is declined, or no reason is
// confirmed. Only after that is anything written.
void TFrmBaseOpenBillCollect::correct(BillCorrection kind)
{
    core::guarded([&] {
        const core::Row* bill = currentBill();
        if (!bill || !correctionApplies(*bill, kind, rightsMask()))
            return;
        // Each kind asks its own question; the last number serves the re-opening, the one kind
        // left after the two tests.
        const int question = kind == BillCorrection::WalkOut ? 1109 : kind == BillCorrection::Void ? 1191 : 1116;
        if (!core::ShowMsg(question, true))
            return;
        TFrmBaseSelPDMemo reason(this);
        reason.setReopen(kind == BillCorrection::Reopen);
        reason.exec();
        if (!reason.confirmed())
            return;
        core::TZuzOvoPublic& pub = core::golPub();
        CorrectionContext ctx;
        ctx.mask = rightsMask();
        ctx.clearRoom = pub.option.isClearRoom;
        ctx.operatorName = pub.currentOperator.UName;
        // The time is taken from the database connection rather than the workstation, so
        // corrections made at different desks follow one clock.
        ctx.now = pub.db().serverNow();
        const qint64 key = bill->integer(QStringLiteral("Aut_ID"));
        correctBill(pub.db(), key, kind, reason.text(), ctx);
        // Reached only when correctBill has returned normally; an exception there skips both the
        // notification and the reload. loadBills then reads the new outcome back, keeps an active
        // filter and selects the same bill if it is still listed.
        core::BoardNotifier::instance().flush();
        loadBills();
    });
}

} // namespace tableservice
