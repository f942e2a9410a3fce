#include "tableservice/screens/UBaseMGenDan.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/KitchenNotice.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/UBaseInput.h"
#include "core/screens/UBaseSelTSMemo.h"
#include "tableservice/logic/FollowUpBill.h"
#include "tableservice/logic/TableBoard.h"
#include "tableservice/logic/LineChanges.h"
#include "tableservice/logic/TableBill.h"
#include "tableservice/screens/BillLineColours.h"
#include "ui_UBaseMGenDan.h"

#include <QAction>
#include <QMenu>
#include <iterator>

namespace tableservice {

namespace {

struct LineColumn
{
    const char* field;
    const char* title;
    core::ColumnFormat format;
};

using F = core::ColumnFormat;

// The shown columns in their order; the keys after them are hidden.
const LineColumn kLineColumns[] = {
    {"No", "序号", F::Text},           {"C_ID", "编号", F::Text},          {"C_Name", "出品名称", F::Text},
    {"Unit", "单位", F::Text},         {"SPrice", "单价", F::Money},       {"JPrice", "加工费", F::Money},
    {"AddPrice", "另加", F::Money},    {"Amount", "下单", F::Quantity},    {"SongAmount", "送", F::Quantity},
    {"TuiAmount", "退", F::Quantity},  {"FeiAmount", "废", F::Quantity},   {"ChuPinAmount", "出品", F::Quantity},
    {"NoCPAmount", "未出", F::Quantity}, {"TypeName", "类别", F::Text},    {"XDate", "下单时间", F::DateTime},
    {"JGWay", "原品注", F::Text},      {"Remark", "新品注", F::Text},      {"Operator", "下单人", F::Text},
    {"isPrint", "厨打", F::Check},     {"isTaoCan", "套餐", F::Check},     {"Remark1", "备注", F::Text},
};
const char* const kHiddenColumns[] = {"Aut_ID", "B_TaoCanAut_ID", "isPrice"};

QStringList lineFields()
{
    QStringList fields;
    for (const LineColumn& c : kLineColumns)
        fields << QString::fromLatin1(c.field);
    for (const char* f : kHiddenColumns)
        fields << QString::fromLatin1(f);
    return fields;
}

QVariant shownValue(const core::Row& line, const QString& field, core::ColumnFormat format)
{
    const QVariant v = line.value(field);
    switch (format) {
    case F::Money:
    case F::Quantity:
        return core::Money::fromVariant(v).toDouble();
    case F::DateTime:
        return line.dateTime(field);
    case F::Check:
        return line.flag(field) ? 1 : 0;
    default:
        return v;
    }
}

QString startText(const core::Row& row, const QString& field)
{
    return core::Money::fromVariant(row.value(field)).toString();
}

} // namespace

TFrmBaseMGenDan::TFrmBaseMGenDan(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseMGenDan>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseMGenDan"));
    paintBillLines(ui->grdDetail);

    auto* moveMenu = new QMenu(ui->sbtMove);
    pmMoveBill = moveMenu->addAction(QStringLiteral("整台移"));
    pmMoveBill->setObjectName(QStringLiteral("pmMoveBill"));
    pmMoveLines = moveMenu->addAction(QStringLiteral("单品移"));
    pmMoveLines->setObjectName(QStringLiteral("pmMoveLines"));
    ui->sbtMove->setMenu(moveMenu);
    auto* priceMenu = new QMenu(ui->sbtPrice);
    pmUnitPrice = priceMenu->addAction(QStringLiteral("改单价"));
    pmUnitPrice->setObjectName(QStringLiteral("pmUnitPrice"));
    pmSurcharge = priceMenu->addAction(QStringLiteral("另加价"));
    pmSurcharge->setObjectName(QStringLiteral("pmSurcharge"));
    ui->sbtPrice->setMenu(priceMenu);

    connect(ui->sbtAdd, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtAddClick);
    connect(pmMoveBill, &QAction::triggered, this, &TFrmBaseMGenDan::pmMoveBillClick);
    connect(pmMoveLines, &QAction::triggered, this, &TFrmBaseMGenDan::pmMoveLinesClick);
    connect(ui->sbtGuests, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtGuestsClick);
    connect(ui->sbtCard, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtCardClick);
    connect(pmUnitPrice, &QAction::triggered, this, &TFrmBaseMGenDan::pmUnitPriceClick);
    connect(pmSurcharge, &QAction::triggered, this, &TFrmBaseMGenDan::pmSurchargeClick);
    connect(ui->sbtAmount, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtAmountClick);
    connect(ui->sbtGift, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtGiftClick);
    connect(ui->sbtReturn, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtReturnClick);
    connect(ui->sbtVoid, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtVoidClick);
    connect(ui->sbtNotify, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtNotifyClick);
    connect(ui->sbtKitchen, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtKitchenClick);
    connect(ui->sbtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->grdDetail->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showCurrentLine(); });
    ui->sbtKitchen->hide();
}

TFrmBaseMGenDan::~TFrmBaseMGenDan() = default;

core::DataGrid* TFrmBaseMGenDan::grdDetail() const
{
    return ui->grdDetail;
}

void TFrmBaseMGenDan::setVisit(const TableVisit& visit)
{
    m_visit = visit;
    core::guarded([&] {
        ui->grdDetail->applyGridOptions(core::golPub().option);
        loadBill();
    });
}

void TFrmBaseMGenDan::loadBill()
{
    m_header = loadFollowUpHeader(core::golPub().db(), m_visit.BNo);
    if (m_header) {
        // After a whole-bill move the bill stands at another table.
        m_visit.R_ID = m_header->text(QStringLiteral("R_ID"));
        m_visit.billKey = m_header->integer(QStringLiteral("Aut_ID"));
    }
    showHeader();
    loadLines();
}

void TFrmBaseMGenDan::showHeader()
{
    const auto text = [this](const char* field) {
        return m_header ? m_header->text(QString::fromLatin1(field)) : QString();
    };
    const auto money = [this](const char* field) {
        return m_header ? m_header->money(QString::fromLatin1(field)).toString(2) : QString();
    };
    ui->edtR_ID->setText(text("R_ID"));
    ui->edtX_Date->setText(m_header ? m_header->dateTime(QStringLiteral("X_Date")).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                    : QString());
    ui->edtBNo->setText(text("BNo"));
    ui->edtXType->setText(text("XType"));
    ui->edtX_ID->setText(text("X_ID"));
    ui->edtMNum->setText(text("MNum"));
    ui->edtXFTotal->setText(money("XFTotal"));
    ui->edtZDXFMoney->setText(money("ZDXFMoney"));
    ui->edtRoomTotal->setText(money("RoomTotal"));
    ui->edtPay->setText(money("Pay"));
    ui->edtServerMoney->setText(money("ServerMoney"));
    ui->edtTeaMoney->setText(money("TeaMoney"));
    ui->edtJGMoney->setText(money("JGMoney"));
    ui->edtTotal->setText(money("Total"));
}

void TFrmBaseMGenDan::loadLines()
{
    const qint64 current = currentLineId();
    m_lines = m_header ? loadAllBillLines(core::golPub().db(), m_visit.billKey) : core::Rows();
    const QStringList fields = lineFields();
    QList<QVariantList> rows;
    for (const core::Row& line : std::as_const(m_lines)) {
        QVariantList v;
        for (const LineColumn& c : kLineColumns)
            v << shownValue(line, QString::fromLatin1(c.field), c.format);
        for (const char* f : kHiddenColumns)
            v << line.value(QString::fromLatin1(f));
        rows << v;
    }
    core::DataGrid* grid = ui->grdDetail;
    const bool first = grid->model()->columnCount() == 0;
    grid->setRows(fields, rows);
    if (first) {
        QList<core::GridColumnState> cols = grid->columnStates();
        const int shown = int(std::size(kLineColumns));
        for (int i = 0; i < cols.size(); ++i) {
            if (i < shown) {
                cols[i].title = QString::fromUtf8(kLineColumns[i].title);
                cols[i].format = cols[i].baseFormat = kLineColumns[i].format;
            } else {
                cols[i].visible = false;
            }
        }
        grid->setColumnStates(cols);
    }
    selectLine(current);
    showCurrentLine();
}

qint64 TFrmBaseMGenDan::currentLineId() const
{
    const core::Row* line = currentLine();
    return line ? line->integer(QStringLiteral("Aut_ID")) : 0;
}

const core::Row* TFrmBaseMGenDan::currentLine() const
{
    const int row = ui->grdDetail->currentRow();
    return row >= 0 && row < m_lines.size() ? &m_lines[row] : nullptr;
}

void TFrmBaseMGenDan::selectLine(qint64 lineId)
{
    int row = m_lines.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].integer(QStringLiteral("Aut_ID")) == lineId)
            row = i;
    if (row >= 0)
        ui->grdDetail->view()->setCurrentIndex(ui->grdDetail->model()->index(row, 0));
}

void TFrmBaseMGenDan::showCurrentLine()
{
    const core::Row* line = currentLine();
    ui->sbtKitchen->setVisible(line && !line->flag(QStringLiteral("isPrint")));
}

TableVisit TFrmBaseMGenDan::visitOfBill() const
{
    TableVisit v;
    v.R_ID = m_visit.R_ID;
    v.BNo = m_visit.BNo;
    v.billKey = m_visit.billKey;
    return v;
}

void TFrmBaseMGenDan::sbtAddClick()
{
    if (!m_header)
        return;
    core::guarded([&] {
        runVisitScreen(kTagOrderDishes, rightsMask(), visitOfBill(), this);
        loadBill();
    });
}

void TFrmBaseMGenDan::runMove(int tag)
{
    if (!m_header)
        return;
    core::guarded([&] {
        QString table = m_visit.R_ID;
        runMoveScreen(tag, rightsMask(), table, m_visit.BNo, this);
        loadBill();
        // Every line went to another bill: there is nothing left to follow up here.
        if (m_lines.isEmpty())
            accept();
    });
}

void TFrmBaseMGenDan::refreshingOnConflict(const std::function<void()>& change)
{
    try {
        change();
    } catch (const core::ConflictError&) {
        // The screen shows what another station changed before the operator reads why.
        loadBill();
        throw;
    }
}

void TFrmBaseMGenDan::pmMoveBillClick()
{
    runMove(kTagMoveBill);
}

void TFrmBaseMGenDan::pmMoveLinesClick()
{
    runMove(kTagMoveLines);
}

void TFrmBaseMGenDan::askAndChange(const QString& caption, const QString& start, qint64 key, ChangeRoutine change)
{
    core::guarded([&] {
        const QString typed = core::InputText(caption, start, QStringLiteral("0"), this);
        core::TZuzOvoPublic& pub = core::golPub();
        // The start text is what the operator was shown: the change is refused if it moved.
        refreshingOnConflict([&] {
            if (change(pub.db(), pub.currentOperator.UName, key, start, typed))
                loadBill();
        });
    });
}

void TFrmBaseMGenDan::sbtGuestsClick()
{
    if (m_header)
        askAndChange(QStringLiteral("修改人数"), m_header->text(QStringLiteral("MNum")), m_visit.billKey, &changeGuests);
}

void TFrmBaseMGenDan::sbtCardClick()
{
    if (m_header)
        askAndChange(QStringLiteral("改卡号"), m_header->text(QStringLiteral("X_ID")), m_visit.billKey, &changeTableCard);
}

void TFrmBaseMGenDan::pmUnitPriceClick()
{
    const core::Row* line = currentLine();
    // Only a dish priced at the table takes a price here.
    if (line && line->flag(QStringLiteral("isPrice")))
        askAndChange(QStringLiteral("改单价"), startText(*line, QStringLiteral("SPrice")), currentLineId(), &changeUnitPrice);
}

void TFrmBaseMGenDan::pmSurchargeClick()
{
    if (const core::Row* line = currentLine())
        askAndChange(QStringLiteral("另加价"), startText(*line, QStringLiteral("AddPrice")), currentLineId(), &changeSurcharge);
}

void TFrmBaseMGenDan::sbtAmountClick()
{
    if (const core::Row* line = currentLine())
        askAndChange(QStringLiteral("改数量"), startText(*line, QStringLiteral("Amount")), currentLineId(), &changeQuantity);
}

void TFrmBaseMGenDan::grantLine(LineGrant kind)
{
    const qint64 id = currentLineId();
    if (id == 0)
        return;
    core::guarded([&] {
        core::TZuzOvoPublic& pub = core::golPub();
        QString approvalText;
        {
            core::TFrmBaseSelTSMemo approval(pub, static_cast<int>(kind), this);
            approval.exec();
            if (!approval.confirmed())
                return;
            approvalText = approval.resultText();
        }
        // The limit is taken from the line as it stands now, not as the list showed it.
        const ChangedLine line = readOpenLine(pub.db(), id);
        const QString typed = core::InputText(grantCaption(kind), grantCurrent(line, kind).toString(),
                                              grantLimit(line, kind).toString(), this);
        if (typed.isEmpty())
            return;
        GrantResult r;
        refreshingOnConflict([&] {
            r = grantLineQuantity(pub.db(), core::KitchenOptions::from(pub.option), pub.currentOperator.UName, id, kind,
                                  grantCurrent(line, kind), typed, approvalText);
        });
        loadLines();
        if (r.slipFailed)
            core::reportError(slipFailureText(kind, r));
    });
}

void TFrmBaseMGenDan::sbtGiftClick()
{
    grantLine(LineGrant::Gift);
}

void TFrmBaseMGenDan::sbtReturnClick()
{
    grantLine(LineGrant::Return);
}

void TFrmBaseMGenDan::sbtVoidClick()
{
    grantLine(LineGrant::Void);
}

void TFrmBaseMGenDan::sbtNotifyClick()
{
    if (!m_header)
        return;
    core::guarded([&] {
        runVisitScreen(kTagNotifyKitchen, rightsMask(), visitOfBill(), this);
        loadBill();
    });
}

void TFrmBaseMGenDan::sbtKitchenClick()
{
    const qint64 id = currentLineId();
    if (id == 0)
        return;
    core::guarded([&] {
        releaseBillLine(core::golPub().db(), id);
        loadLines();
    });
}

} // namespace tableservice
