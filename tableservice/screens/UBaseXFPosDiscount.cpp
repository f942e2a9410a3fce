/*
 * Edits the discount rate and note of one bill line. The constructor reads the line once into
 * m_line, recompute() prices the typed rate against that copy for display only, and btnSaveClick()
 * passes the typed text itself to saveLineDiscount, so the shown total is never what gets stored.
 */
#include "tableservice/screens/UBaseXFPosDiscount.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/screens/GolPub.h"
#include "tableservice/logic/Settle.h"
#include "tableservice/logic/TableBill.h"
#include "ui_UBaseXFPosDiscount.h"

namespace tableservice {

using core::Money;

TFrmBaseXFPosDiscount::TFrmBaseXFPosDiscount(qint64 lineId, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmBaseXFPosDiscount>()), m_lineId(lineId)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseXFPosDiscount"));
    connect(ui->btnSave, &QPushButton::clicked, this, &TFrmBaseXFPosDiscount::btnSaveClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->edtdisCount, &QLineEdit::textChanged, this, &TFrmBaseXFPosDiscount::recompute);
    // Saving is enabled as the last step of the guarded load, so a deleted line or a failed read
    // leaves it off.
    ui->btnSave->setEnabled(false);
    core::guarded([&] {
        const auto line = loadBillLine(core::golPub().db(), lineId);
        if (!line)
            throw core::ConflictError(QStringLiteral("此出品已被其他站点删除。"));
        m_line = *line;
        ui->edtC_ID->setText(m_line.text(QStringLiteral("C_ID")));
        ui->edtC_Name->setText(m_line.text(QStringLiteral("C_Name")));
        // Setting the text fires textChanged and so recompute(), which needs m_line filled by
        // then. A null rate is shown as 1.
        ui->edtdisCount->setText(m_line.isNull(QStringLiteral("disCount")) ? QStringLiteral("1")
                                                                             : m_line.money(QStringLiteral("disCount")).toString());
        ui->edtdisMemo->setText(m_line.text(QStringLiteral("disMemo")));
        ui->btnSave->setEnabled(true);
    });
}

TFrmBaseXFPosDiscount::~TFrmBaseXFPosDiscount() = default;

void TFrmBaseXFPosDiscount::recompute()
{
    if (m_line.count() == 0)
        return;
    Money rate;
    try {
        rate = itemDiscountFactor(ui->edtdisCount->text());
    } catch (const core::UserError&) {
        ui->edtTotal->clear();   // not a rate yet; the save says why
        return;
    }
    // Portions left to charge: Amount 5 with SongAmount 1, TuiAmount 1 and FeiAmount 0 gives 3.
    const Money charged = m_line.money(QStringLiteral("Amount")) - m_line.money(QStringLiteral("SongAmount"))
                          - m_line.money(QStringLiteral("TuiAmount")) - m_line.money(QStringLiteral("FeiAmount"));
    ui->edtTotal->setText(
        lineAmount(m_line.money(QStringLiteral("SPrice")), rate, charged, m_line.money(QStringLiteral("AddPrice"))).toString());
}

void TFrmBaseXFPosDiscount::btnSaveClick()
{
    core::guarded([&] {
        // A refusal thrown here skips the two lines below, so saved() stays false and the typed
        // text remains.
        saveLineDiscount(core::golPub().db(), m_lineId, ui->edtdisCount->text(), ui->edtdisMemo->text().trimmed());
        m_saved = true;
        accept();
    });
}

} // namespace tableservice
