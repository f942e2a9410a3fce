/*
 * Edits one bill line in a dialog, including a gift or return of part of it. The constructor loads
 * the line into m_line and keeps its editable values in m_shown. Changes to quantity or price run
 * recompute, which shows the amounts that current() derives from the fields and the pending grant
 * in m_grant. Nothing is stored until btnSaveClick passes m_shown, edit() and m_grant to
 * saveBillLine; afterwards saved() tells the caller whether to reload.
 */
#include "tableservice/screens/UBaseXFPosChuPin.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/GolPub.h"
#include "core/screens/UBaseInput.h"
#include "core/screens/UBaseSelTSMemo.h"
#include "tableservice/logic/TableRoutines.h"
#include "ui_UBaseXFPosChuPin.h"

namespace tableservice {

using core::Money;

namespace {

// The fallback keeps the total usable while the text is not a readable number.
Money typedOr(const QString& text, Money fallback)
{
    Money v;
    return Money::tryParse(text.trimmed(), &v) ? v : fallback;
}

} // namespace

TFrmBaseXFPosChuPin::TFrmBaseXFPosChuPin(qint64 lineId, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmBaseXFPosChuPin>()), m_lineId(lineId)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseXFPosChuPin"));
    ui->cbxTypeName->addItems({kLineOrdered, kLineGiven, kLineReturned});
    ui->cbxJGWay->setEditable(true);
    connect(ui->btnSave, &QPushButton::clicked, this, &TFrmBaseXFPosChuPin::btnSaveClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cbxUnit, &QComboBox::activated, this, &TFrmBaseXFPosChuPin::unitChosen);
    connect(ui->cbxTypeName, &QComboBox::activated, this, &TFrmBaseXFPosChuPin::typeChosen);
    connect(ui->cbxJGWay, &QComboBox::activated, this, &TFrmBaseXFPosChuPin::wayChosen);
    connect(ui->edtAmount, &QLineEdit::textChanged, this, &TFrmBaseXFPosChuPin::recompute);
    connect(ui->edtSPrice, &QLineEdit::textChanged, this, &TFrmBaseXFPosChuPin::recompute);

    // Stays off until the whole line is loaded, so a line that is gone or failed to load cannot be
    // saved.
    ui->btnSave->setEnabled(false);
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        const auto line = loadBillLine(db, lineId);
        if (!line)
            throw core::ConflictError(QStringLiteral("此出品已被其他站点删除。"));
        m_line = *line;
        // textChanged fires for setText too, so recompute is held off until the fields are filled.
        m_loading = true;
        ui->edtC_ID->setText(m_line.text(QStringLiteral("C_ID")));
        ui->edtC_Name->setText(m_line.text(QStringLiteral("C_Name")));
        const QString unit = m_line.text(QStringLiteral("Unit"));
        for (const DishUnit& u : loadDishUnits(db, m_line.integer(QStringLiteral("B_ChuPinAut_ID"))))
            if (!u.unit.isEmpty())
                ui->cbxUnit->addItem(u.unit);
        // A unit no longer offered for the dish is put on top, so that the box can still show the
        // line's own unit.
        if (ui->cbxUnit->findText(unit) < 0)
            ui->cbxUnit->insertItem(0, unit);
        ui->cbxUnit->setCurrentIndex(ui->cbxUnit->findText(unit));
        ui->edtAmount->setText(m_line.money(QStringLiteral("Amount")).toString());
        ui->edtSPrice->setText(m_line.money(QStringLiteral("SPrice")).toString());
        ui->edtSongAmount->setText(m_line.money(QStringLiteral("SongAmount")).toString());
        ui->edtTuiAmount->setText(m_line.money(QStringLiteral("TuiAmount")).toString());
        ui->edtFeiAmount->setText(m_line.money(QStringLiteral("FeiAmount")).toString());
        // A type other than kLineGiven starts as kLineOrdered.
        m_type = m_line.text(QStringLiteral("TypeName")) == kLineGiven ? kLineGiven : kLineOrdered;
        ui->cbxTypeName->setCurrentText(m_type);
        // This blank entry shifts the box by one against m_ways, and wayChosen counts on that.
        ui->cbxJGWay->addItem(QString());
        m_ways = loadAllNotes(db);
        for (const core::Row& w : std::as_const(m_ways))
            ui->cbxJGWay->addItem(w.text(QStringLiteral("JGWay")));
        ui->cbxJGWay->setCurrentText(m_line.text(QStringLiteral("JGWay")));
        // Data 0 stands for no salesperson, here and in edit().
        ui->cbxEmployee->addItem(QString(), qint64(0));
        for (const core::Row& e : loadServerMen(db))
            ui->cbxEmployee->addItem(e.text(QStringLiteral("E_Name")), e.integer(QStringLiteral("Aut_ID")));
        const qint64 salesperson = m_line.integer(QStringLiteral("tcEAut_ID"));
        // A salesperson no longer listed (stopped since) stays the line's until changed.
        if (salesperson != 0 && ui->cbxEmployee->findData(salesperson) < 0)
            ui->cbxEmployee->addItem(m_line.text(QStringLiteral("TCEName")), salesperson);
        const int employee = ui->cbxEmployee->findData(salesperson);
        ui->cbxEmployee->setCurrentIndex(employee < 0 ? 0 : employee);
        ui->edtRemark->setText(m_line.text(QStringLiteral("Remark")));
        m_shown = lineEditOf(m_line);
        m_wayFee = m_shown.wayFee;
        m_loading = false;
        ui->btnSave->setEnabled(true);
        // Has to follow the reset of m_loading, or it would return without showing a total.
        recompute();
    });
    // Needed when an exception leaves the block above early.
    m_loading = false;
}

TFrmBaseXFPosChuPin::~TFrmBaseXFPosChuPin() = default;

// The line as it would be with what is typed now: loaded values, overlaid with quantity, price and
// the pending grant.
ChangedLine TFrmBaseXFPosChuPin::current() const
{
    ChangedLine l;
    l.Aut_ID = m_lineId;
    l.Amount = typedOr(ui->edtAmount->text(), m_line.money(QStringLiteral("Amount")));
    l.SongAmount = m_line.money(QStringLiteral("SongAmount"));
    l.TuiAmount = m_line.money(QStringLiteral("TuiAmount"));
    l.FeiAmount = m_line.money(QStringLiteral("FeiAmount"));
    l.SPrice = typedOr(ui->edtSPrice->text(), m_line.money(QStringLiteral("SPrice")));
    l.AddPrice = m_line.money(QStringLiteral("AddPrice"));
    l.isPrint = m_line.flag(QStringLiteral("isPrint"));
    if (m_grant) {
        // The typed quantity replaces the stored one and is not added to it: with 1 returned
        // before and 3 typed, TuiAmount becomes 3.
        const Money q = typedOr(m_grant->typed, Money());
        (m_grant->kind == LineGrant::Gift ? l.SongAmount : l.TuiAmount) = q;
    }
    return l;
}

void TFrmBaseXFPosChuPin::recompute()
{
    if (m_loading)
        return;
    const ChangedLine l = current();
    // With 5 ordered, 1 given, 1 returned and none voided, 3 are charged.
    const Money charged = l.Amount - l.SongAmount - l.TuiAmount - l.FeiAmount;
    // An empty disCount means rate 1, not 0.
    const Money rate = m_line.isNull(QStringLiteral("disCount")) ? Money::fromInt(1) : m_line.money(QStringLiteral("disCount"));
    // Nothing left to charge costs nothing: the line changes then clear its prices.
    const Money total = charged <= Money() ? Money() : lineAmount(l.SPrice, rate, charged, l.AddPrice);
    ui->edtSongAmount->setText(l.SongAmount.toString());
    ui->edtTuiAmount->setText(l.TuiAmount.toString());
    ui->edtTotal->setText(total.toString());
}

void TFrmBaseXFPosChuPin::unitChosen()
{
    core::guarded([&] {
        // A set meal's lines keep the set meal's price whatever their unit.
        const bool setMeal = !m_line.isNull(QStringLiteral("B_TaoCanAut_ID")) && m_line.integer(QStringLiteral("B_TaoCanAut_ID")) != 0;
        if (setMeal)
            return;
        const QString unit = ui->cbxUnit->currentText();
        for (const DishUnit& u : loadDishUnits(core::golPub().db(), m_line.integer(QStringLiteral("B_ChuPinAut_ID"))))
            if (!u.unit.isEmpty() && u.unit == unit) {
                // Changing the text fires textChanged, so the total follows without a call to
                // recompute here.
                ui->edtSPrice->setText(u.price.toString());
                return;
            }
    });
}

// m_type is the last accepted type, shown again when a choice is given up. Choosing kLineOrdered
// drops the pending grant; the other two types need an approval and then a quantity.
void TFrmBaseXFPosChuPin::typeChosen()
{
    const QString chosen = ui->cbxTypeName->currentText();
    // setCurrentText does not fire activated, so this does not lead back into typeChosen.
    const auto back = [&] { ui->cbxTypeName->setCurrentText(m_type); };
    if (chosen == kLineOrdered) {
        m_grant.reset();
        m_type = chosen;
        recompute();
        return;
    }
    core::guarded([&] {
        const LineGrant kind = chosen == kLineGiven ? LineGrant::Gift : LineGrant::Return;
        core::TFrmBaseSelTSMemo approval(core::golPub(), int(kind), this);
        approval.exec();
        if (!approval.confirmed())
            return back();
        // The earlier grant is set aside so that current() gives the stored quantities: with 1
        // returned and a pending 3, the input starts from 1. An empty answer puts the earlier
        // grant back.
        std::optional<PendingGrant> before = std::move(m_grant);
        m_grant.reset();
        const ChangedLine l = current();
        const QString typed = core::InputText(grantCaption(kind), grantCurrent(l, kind).toString(),
                                              grantLimit(l, kind).toString(), this);
        if (typed.trimmed().isEmpty()) {
            m_grant = std::move(before);
            return back();
        }
        m_grant = PendingGrant{kind, typed.trimmed(), approval.resultText(), grantCurrent(l, kind)};
        m_type = chosen;
        recompute();
    });
    // Covers an exception that left the block before m_type was set, with the box still showing
    // the new choice.
    if (ui->cbxTypeName->currentText() != m_type)
        back();
}

void TFrmBaseXFPosChuPin::wayChosen()
{
    // Entry 3 of the box is m_ways.at(2). The blank entry gives -1, and typed text that an
    // editable box may append lies past the end, hence both tests.
    const int i = ui->cbxJGWay->currentIndex() - 1;
    if (i >= 0 && i < m_ways.size())
        m_wayFee = m_ways.at(i).money(QStringLiteral("JPrice"));
}

// Starts from m_shown, so members not set here keep their loaded values. Quantity and price go out
// as typed, without the fallback current() uses, so an unreadable number is not hidden from the
// save.
LineEdit TFrmBaseXFPosChuPin::edit() const
{
    LineEdit e = m_shown;
    e.Unit = ui->cbxUnit->currentText();
    e.Amount = ui->edtAmount->text().trimmed();
    e.SPrice = ui->edtSPrice->text().trimmed();
    e.JGWay = ui->cbxJGWay->currentText().trimmed();
    e.wayFee = m_wayFee;
    e.tcEAut_ID = ui->cbxEmployee->currentData().toLongLong();
    e.TCEName = e.tcEAut_ID ? ui->cbxEmployee->currentText() : QString();
    e.Remark = ui->edtRemark->text().trimmed();
    return e;
}

void TFrmBaseXFPosChuPin::btnSaveClick()
{
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        const GrantResult r = saveBillLine(pub.db(), core::KitchenOptions::from(pub.option), pub.currentOperator.UName, m_lineId,
                                           m_shown, edit(), m_grant);
        // Set before the slip is reported: the line is stored by now, and the caller must reload
        // even if the slip failed. An exception from saveBillLine skips this and accept, so the
        // dialog stays open.
        m_saved = true;
        if (r.slipFailed)
            core::reportError(slipFailureText(m_grant ? m_grant->kind : LineGrant::Return, r));
        accept();
    });
}

} // namespace tableservice
