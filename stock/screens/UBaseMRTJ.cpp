/*
 * Edits the dish specials with their prices, dates, times and weekdays as pending rows in
 * m_specials. reload reads them, showSpecials puts them in the grid and notes in m_shown which
 * list index each grid row stands for, and showCurrent copies the current one to the field panel.
 * Field changes return through fieldEdited and reach the database only on save, whereas a delete
 * is written at once. After the list itself changes, showSpecials must run before showCurrent,
 * since currentIndex looks up m_shown.
 */
#include "stock/screens/UBaseMRTJ.h"

#include "core/logic/Guard.h"
#include "core/logic/Money.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/GridServices.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UFunctions.h"
#include "core/screens/UPrintDesign.h"
#include "stock/screens/GridRows.h"
#include "stock/screens/UBOMSelChuPin.h"
#include "ui_UBaseMRTJ.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <QShortcut>
#include <QTableView>

namespace stock {

using core::guarded;

namespace {

constexpr int kRightAdd = 4;
constexpr int kRightSave = 8;
constexpr int kRightDelete = 16;
constexpr int kRightPrint = 32;
constexpr int kRightExport = 128;
// The key of the stored grid layout; saving, applying and column setup must all use the same one.
const QString kGridName = QStringLiteral("FrmBaseMRTJ");

core::Db& businessDb()
{
    return core::golPub().db();
}

// Puts a time on 30 December 1899, day zero of OLE dates, so the value carries a time of day
// alone: 18:30 becomes 1899-12-30 18:30. showCurrent takes back only the time part.
QDateTime timeValue(const QTime& t)
{
    return QDateTime(QDate(1899, 12, 30), t);
}

} // namespace

TFrmBaseMRTJ::TFrmBaseMRTJ(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseMRTJ>())
{
    ui->setupUi(this);
    setFunctionTag(kTagDailySpecials);
    ui->deRef->setDate(QDate::currentDate());
    ui->chkDiscount->hide();
    connect(ui->btnAdd, &QPushButton::clicked, this, &TFrmBaseMRTJ::btnAddClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TFrmBaseMRTJ::btnSaveClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TFrmBaseMRTJ::btnDeleteClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TFrmBaseMRTJ::btnCancelClick);
    connect(ui->btnPick, &QPushButton::clicked, this, &TFrmBaseMRTJ::btnPickClick);
    connect(ui->btnQuery, &QPushButton::clicked, this, &TFrmBaseMRTJ::btnQueryClick);
    connect(ui->btnPrint, &QPushButton::clicked, this, &TFrmBaseMRTJ::btnPrintClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    for (QRadioButton* r : {ui->rbAll, ui->rbValid, ui->rbInvalid})
        connect(r, &QRadioButton::clicked, this, &TFrmBaseMRTJ::reload);
    core::addExportMenu(ui->btnExport, [this](int kind) { exportGrid(kind); });

    // Without this policy the button does not emit customContextMenuRequested and the popup would
    // not open.
    ui->btnPrint->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* printMenu = new QMenu(this);
    printMenu->setObjectName(QStringLiteral("pmPrint"));
    printMenu->addAction(QStringLiteral("预览"), this, &TFrmBaseMRTJ::btnPrintClick);
    printMenu->addAction(QStringLiteral("打印"), this, &TFrmBaseMRTJ::printClick);
    connect(ui->btnPrint, &QWidget::customContextMenuRequested, printMenu,
            [this, printMenu](const QPoint& at) { printMenu->popup(ui->btnPrint->mapToGlobal(at)); });
    // Lets eventFilter see the double click on the panel that opens the column setup.
    ui->pnlFields->installEventFilter(this);

    // Every field writes into the current special as it changes.
    connect(ui->cbUnit, &QComboBox::textActivated, this, [this](const QString& unit) {
        const int at = currentIndex();
        if (at < 0 || m_showing)
            return;
        // The unit goes through setSpecialUnit with the dish list, not through fieldEdited, so
        // grid and panel are both redrawn from the special afterwards.
        setSpecialUnit(m_specials[at], m_dishes, unit);
        showSpecials();
        showCurrent();
    });
    connect(ui->edtTPrice, &QLineEdit::editingFinished, this, [this] {
        // An emptied price is stored as null, not as zero; showCurrent shows null as an empty
        // text, so the two stay apart.
        fieldEdited(QStringLiteral("TPrice"), ui->edtTPrice->text().trimmed().isEmpty()
                                                  ? QVariant()
                                                  : core::Money::parse(ui->edtTPrice->text().trimmed()).toVariant());
    });
    connect(ui->edtMemo, &QLineEdit::editingFinished, this,
            [this] { fieldEdited(QStringLiteral("Memo"), ui->edtMemo->text()); });
    connect(ui->deBeginDate, &QDateEdit::dateChanged, this,
            [this](const QDate& d) { fieldEdited(QStringLiteral("BeginDate"), d.startOfDay()); });
    connect(ui->deEndDate, &QDateEdit::dateChanged, this,
            [this](const QDate& d) { fieldEdited(QStringLiteral("EndDate"), d.startOfDay()); });
    connect(ui->teBeginTime, &QTimeEdit::timeChanged, this,
            [this](const QTime& t) { fieldEdited(QStringLiteral("BeginTime"), timeValue(t)); });
    connect(ui->teEndTime, &QTimeEdit::timeChanged, this,
            [this](const QTime& t) { fieldEdited(QStringLiteral("EndTime"), timeValue(t)); });
    connect(ui->chkForever, &QCheckBox::toggled, this, [this](bool on) { fieldEdited(QStringLiteral("isForever"), int(on)); });
    connect(ui->chkDiscount, &QCheckBox::toggled, this, [this](bool on) { fieldEdited(QStringLiteral("isDiscount"), int(on)); });
    const QList<QCheckBox*> weeks = {ui->chkWeek1, ui->chkWeek2, ui->chkWeek3, ui->chkWeek4,
                                     ui->chkWeek5, ui->chkWeek6, ui->chkWeek7};
    // The position in the list gives the field name: index 0 writes Week1, index 6 writes Week7.
    // showCurrent reads them back in the same order.
    for (int i = 0; i < weeks.size(); ++i)
        connect(weeks[i], &QCheckBox::toggled, this,
                [this, i](bool on) { fieldEdited(QStringLiteral("Week%1").arg(i + 1), int(on)); });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QDialog::reject);
}

TFrmBaseMRTJ::~TFrmBaseMRTJ() = default;

core::DataGrid* TFrmBaseMRTJ::grid() const
{
    return ui->dgMRTJ;
}

void TFrmBaseMRTJ::setReferenceDate(const QDate& day)
{
    ui->deRef->setDate(day);
}

void TFrmBaseMRTJ::showEvent(QShowEvent* e)
{
    TFrmBase::showEvent(e);
    FormShow();
}

void TFrmBaseMRTJ::FormShow()
{
    // showEvent comes with every show, but loading belongs to the first one; a second load would
    // drop edits not yet saved.
    if (m_opened)
        return;
    m_opened = true;
    // Promotions are set where the head office says (always in the back office).
    const bool promotions = core::golPub().option.isCuXiao;
    ui->btnAdd->setVisible(promotions);
    ui->btnSave->setVisible(promotions);
    guarded([&] {
        ui->dgMRTJ->applyGridOptions(core::golPub().option);
        // The dishes must be there before reload, because showCurrent builds the unit list from
        // them.
        m_dishes = loadDishRefs(businessDb());
        reload();
    });
}

void TFrmBaseMRTJ::reload()
{
    guarded([&] {
        m_kind = ui->rbValid->isChecked() ? SpecialsShown::Valid
                 : ui->rbInvalid->isChecked() ? SpecialsShown::Invalid
                                              : SpecialsShown::All;
        // Keeps the user's column changes before the grid is filled anew; they are applied again
        // below. On the first call there are neither specials nor columns, so no empty layout is
        // saved.
        if (!m_specials.isEmpty() || ui->dgMRTJ->model()->columnCount() > 0)
            core::SaveGridDict(ui->dgMRTJ, kGridName);
        // Replaces the whole list, so every unsaved change is lost; btnCancelClick relies on this.
        m_specials = loadSpecials(businessDb(), m_kind, ui->deRef->date());
        showSpecials();
        core::ApplyGridDict(ui->dgMRTJ, kGridName);
        showCurrent();
    });
}

void TFrmBaseMRTJ::showSpecials()
{
    const int row = ui->dgMRTJ->currentRow();
    // m_shown translates grid rows to list indexes: if it held 0 and 2, grid row 1 would be
    // m_specials[2].
    m_shown = showPendingRows(ui->dgMRTJ, QStringLiteral("B_MRTJ"), specialColumns(), m_specials);
    // Keeps the cursor near its old place: after the last of three rows is removed, row 2 is bound
    // to row 1, and a row of -1 becomes 0.
    if (!m_shown.isEmpty())
        ui->dgMRTJ->setCurrentRow(qBound(0, row, int(m_shown.size()) - 1));
    // Made after each fill so that a replaced selection model is connected too.
    // Qt::UniqueConnection stops a second connection to the same model and needs a member
    // function, not a lambda.
    connect(ui->dgMRTJ->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrmBaseMRTJ::showCurrent, Qt::UniqueConnection);
}

// Gives the index into m_specials, or -1 without a current row; callers must test for -1 before
// indexing.
int TFrmBaseMRTJ::currentIndex() const
{
    const int row = ui->dgMRTJ->currentRow();
    return row >= 0 && row < m_shown.size() ? m_shown[row] : -1;
}

void TFrmBaseMRTJ::showCurrent()
{
    // Filling the widgets fires their change signals. The flag makes fieldEdited ignore them;
    // otherwise merely moving to another row would mark its special as changed.
    m_showing = true;
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_showing};
    const int at = currentIndex();
    // Stands in when no special is current, so the texts go blank and the check boxes are cleared.
    const PendingRow empty;
    const PendingRow& s = at >= 0 ? m_specials[at] : empty;
    const auto v = [&](const char* f) { return pendingValue(s, QString::fromLatin1(f)); };
    ui->edtC_ID->setText(v("C_ID").toString());
    ui->edtC_Name->setText(v("C_Name").toString());
    // The units depend on the special, so the list is rebuilt before the current unit is set; a
    // combo that is not editable can only select a text it already holds.
    ui->cbUnit->clear();
    ui->cbUnit->addItems(FillSpecialUnits(s, m_dishes));
    ui->cbUnit->setCurrentText(v("Unit").toString());
    ui->edtSPrice->setText(v("SPrice").isNull() ? QString() : core::Money::fromVariant(v("SPrice")).toString());
    ui->edtTPrice->setText(v("TPrice").isNull() ? QString() : core::Money::fromVariant(v("TPrice")).toString());
    ui->deBeginDate->setDate(v("BeginDate").toDate());
    ui->deEndDate->setDate(v("EndDate").toDate());
    ui->teBeginTime->setTime(v("BeginTime").toDateTime().time());
    ui->teEndTime->setTime(v("EndTime").toDateTime().time());
    ui->chkForever->setChecked(v("isForever").toInt() != 0);
    const QList<QCheckBox*> weeks = {ui->chkWeek1, ui->chkWeek2, ui->chkWeek3, ui->chkWeek4,
                                     ui->chkWeek5, ui->chkWeek6, ui->chkWeek7};
    for (int i = 0; i < weeks.size(); ++i)
        weeks[i]->setChecked(v(qPrintable(QStringLiteral("Week%1").arg(i + 1))).toInt() != 0);
    ui->chkDiscount->setChecked(v("isDiscount").toInt() != 0);
    ui->edtMemo->setText(v("Memo").toString());
}

void TFrmBaseMRTJ::fieldEdited(const QString& field, const QVariant& value)
{
    const int at = currentIndex();
    if (at < 0 || m_showing)
        return;
    PendingRow& s = m_specials[at];
    setPendingValue(s, field, value);
    // Only an unchanged row turns into an updated one; any other state stays, so an edit does not
    // overwrite what is already pending for that row.
    if (s.state == PendingRow::State::Unchanged)
        s.state = PendingRow::State::Updated;
    const int row = ui->dgMRTJ->currentRow();
    // Writes just the one cell instead of refilling the grid, which leaves the current row where
    // it is.
    ui->dgMRTJ->model()->setValue(row, field, value);
}

bool TFrmBaseMRTJ::takeDish(const QString& code)
{
    const int at = currentIndex();
    // With no current special, or a dish that TakeSpecialDish turns down, nothing is redrawn and
    // the caller gets false.
    if (at < 0 || !TakeSpecialDish(m_specials[at], m_dishes, code))
        return false;
    showSpecials();
    showCurrent();
    return true;
}

void TFrmBaseMRTJ::btnAddClick()
{
    guarded([&] {
        core::CheckRight(kRightAdd, rightsMask(), true);
        // The new special lives only in memory until btnSaveClick writes it.
        m_specials.append(newSpecial(QDate::currentDate()));
        showSpecials();
        // The appended special is the last row, so with three shown it is row 2.
        ui->dgMRTJ->setCurrentRow(int(m_shown.size()) - 1);
        showCurrent();
    });
}

void TFrmBaseMRTJ::btnPickClick()
{
    guarded([&] {
        // A picked dish needs a special to go into. With an empty grid one is appended first, as
        // takeDish would otherwise find index -1 and drop the pick.
        if (m_shown.isEmpty()) {
            m_specials.append(newSpecial(QDate::currentDate()));
            showSpecials();
            ui->dgMRTJ->setCurrentRow(int(m_shown.size()) - 1);
        }
        TFrmBOMSelChuPin picker(false, this);
        picker.exec();
        if (picker.picked())
            takeDish(picker.pickedCode());
    });
}

void TFrmBaseMRTJ::btnSaveClick()
{
    guarded([&] {
        core::CheckRight(kRightSave, rightsMask(), true);
        // A UserError passes on to guarded with its own text, while other core errors become
        // message 1030. The early return skips the redraw and leaves the pending edits in
        // m_specials.
        try {
            saveSpecials(businessDb(), m_specials);
        } catch (const core::UserError&) {
            throw;
        } catch (const core::Error&) {
            core::ShowMsg(QStringLiteral("1030"));
            return;
        }
        core::ShowMsg(QStringLiteral("1029"));
        showSpecials();
        showCurrent();
    });
}

void TFrmBaseMRTJ::btnCancelClick()
{
    reload();
}

void TFrmBaseMRTJ::btnDeleteClick()
{
    guarded([&] {
        core::CheckRight(kRightDelete, rightsMask(), true);
        const int at = currentIndex();
        if (at < 0)
            return;
        // Only a special with a positive key has a record to delete; a new one is just dropped
        // from the list. The database goes first, so if it throws the row stays on screen.
        if (m_specials[at].key > 0)
            deleteSpecial(businessDb(), m_specials[at].key);
        // Later entries move down by one, which makes m_shown stale until showSpecials rebuilds
        // it.
        m_specials.removeAt(at);
        showSpecials();
        showCurrent();
    });
}

void TFrmBaseMRTJ::btnQueryClick()
{
    const QString code = ui->edtFindCode->text();
    const QString name = ui->edtFindName->text();
    if (code.isEmpty() && name.isEmpty()) {
        ui->dgMRTJ->model()->setRowPredicate({});
        return;
    }
    // Both texts must match, but an empty one is contained in every string and so does not
    // restrict: code "01" with no name keeps C_ID "0101" whatever its name.
    ui->dgMRTJ->model()->setRowPredicate([code, name](const core::GridModel& m, int row) {
        return m.value(row, QStringLiteral("C_ID")).toString().contains(code, Qt::CaseInsensitive)
               && m.value(row, QStringLiteral("C_Name")).toString().contains(name, Qt::CaseInsensitive);
    });
    showCurrent();
}

void TFrmBaseMRTJ::btnPrintClick()
{
    guarded([&] {
        core::CheckRight(kRightPrint, rightsMask(), true);
        core::OpenPrintDesign(functionTag(), rightsMask(), this);
    });
}

void TFrmBaseMRTJ::printClick()
{
    guarded([&] {
        core::CheckRight(kRightPrint, rightsMask(), true);
        core::PrintByTemplate(functionTag(), this);
    });
}

void TFrmBaseMRTJ::exportGrid(int kind)
{
    guarded([&] {
        core::CheckRight(kRightExport, rightsMask(), true);
        core::ExportGrid(ui->dgMRTJ, kind);
    });
}

void TFrmBaseMRTJ::done(int r)
{
    // The layout is saved once, and only if the screen was opened; before that the grid has no
    // columns worth storing.
    if (!m_layoutSaved && m_opened) {
        m_layoutSaved = true;
        guarded([&] { core::SaveGridDict(ui->dgMRTJ, kGridName); });
    }
    TFrmBase::done(r);
}

bool TFrmBaseMRTJ::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ui->pnlFields && e->type() == QEvent::MouseButtonDblClick && core::golPub().isInit)
        guarded([&] {
            // GridColumnSetup gets only the layout's name, so the grid's present state is stored
            // first; the layout is applied again only when the setup returns true.
            core::SaveGridDict(ui->dgMRTJ, kGridName);
            if (core::GridColumnSetup(kGridName))
                core::ApplyGridDict(ui->dgMRTJ, kGridName);
        });
    return TFrmBase::eventFilter(watched, e);
}

} // namespace stock
