/*
 * Creates a series of cash vouchers in one go from a prefix, a number range and shared values. The
 * number fields are checked as the user leaves them; btnCreateClick passes the gathered input to
 * createTicketBatch, which reports progress back to the bar. The dialog accepts only when the
 * creation ran through, and otherwise stays open with its input.
 */
#include "tableservice/screens/UBaseTicketPl.h"

#include "core/logic/Guard.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "ui_UBaseTicketPl.h"


namespace tableservice {

TFrmBaseTicketPl::TFrmBaseTicketPl(QWidget* parent) : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseTicketPl>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseTicketPl"));
    // The local date stands in if the server's time cannot be read, so the date fields get a value
    // either way.
    QDate today = QDate::currentDate();
    core::guarded([&] { today = core::golPub().db().serverNow().date(); });
    ui->dtpBegin->setDate(today);
    ui->dtpEnd->setDate(today.addDays(30));
    ui->ProgressBar1->setValue(0);
    connect(ui->edtFrom, &QLineEdit::editingFinished, this, [this] { checkNumber(ui->edtFrom, false); });
    connect(ui->edtTo, &QLineEdit::editingFinished, this, [this] { checkNumber(ui->edtTo, false); });
    connect(ui->edtMoney, &QLineEdit::editingFinished, this, [this] { checkNumber(ui->edtMoney, true); });
    connect(ui->btnCreate, &QPushButton::clicked, this, &TFrmBaseTicketPl::btnCreateClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmBaseTicketPl::~TFrmBaseTicketPl() = default;

// Numbers and amount are handed over as typed, and only the prefix is trimmed.
TicketBatch TFrmBaseTicketPl::batch() const
{
    TicketBatch b;
    b.prefix = ui->edtPrefix->text().trimmed();
    b.from = ui->edtFrom->text();
    b.to = ui->edtTo->text();
    b.value = ui->edtMoney->text();
    b.title = ui->edtTName->text();
    b.remark = ui->edtRemark->text();
    b.begin = ui->dtpBegin->date();
    b.end = ui->dtpEnd->date();
    return b;
}

void TFrmBaseTicketPl::checkNumber(QLineEdit* edit, bool amount)
{
    if (isBatchNumber(edit->text(), amount))
        return;
    // Cleared before the message appears, so the rejected text is gone when the user returns to
    // the field.
    edit->clear();
    core::ShowMsg(1091);
}

void TFrmBaseTicketPl::btnCreateClick()
{
    // Reset first, because the assignment below is skipped when creation throws; a failed run then
    // leaves 0 and not the count of an earlier one.
    m_created = 0;
    const bool done = core::guarded([&] {
        ui->ProgressBar1->setValue(0);
        m_created = createTicketBatch(core::golPub().db(), batch(), [this](int written, int total) {
            // With 450 vouchers reported one by one, the forced repaints come at 200, 400 and 450;
            // the last condition shows the full bar for totals that are not a multiple of 200.
            ui->ProgressBar1->setMaximum(total);
            ui->ProgressBar1->setValue(written);
            // The bar is painted at once rather than through the event loop: no timer of the
            // program may run its own statements inside the batch's transaction.
            if (written % 200 == 0 || written == total)
                ui->ProgressBar1->repaint();
        });
    });
    if (done)
        accept();
}

} // namespace tableservice
