/*
 * Makes a numbered batch of member cards. btnGenerateClick turns the inputs, gathered by
 * typedForm, into m_members, and showMembers draws that list in the grid, row for row. Rows can
 * then be dropped, and btnSaveClick hashes the PINs, stores the batch and closes the dialog. The
 * grid is redrawn from m_members after each change to its length, so a grid row is also a list
 * index.
 */
#include "stock/screens/UBaseCreateVIP.h"

#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "tableservice/screens/RowsGrid.h"
#include "ui_UBaseCreateVIP.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>

namespace stock {

using core::ColumnFormat;
using core::FooterKind;
using tableservice::GridField;

namespace {

// The order has to match the value list built in showMembers, which is paired with these fields by
// position.
const QList<GridField>& memberFields()
{
    static const QList<GridField> f = {
        {"C_ID", "卡号", ColumnFormat::Text, FooterKind::Count},
        {"dqDate", "到期日期", ColumnFormat::DateTime},
        {"UseState", "使用状态"},
        {"isGZ", "可挂账"},
        {"isCZ", "储值卡"},
        {"YMoney", "面值", ColumnFormat::Money, FooterKind::Sum},
        {"isTime", "限次卡"},
        {"Times", "可用次数"},
    };
    return f;
}

QString yesNo(bool b)
{
    return b ? QStringLiteral("是") : QStringLiteral("否");
}

// Refills the box behind a blank first entry with key 0, which is what typedForm hands on when
// nothing is chosen.
void fillLookup(QComboBox* box, const QString& table, const QString& column)
{
    box->clear();
    box->addItem(QString(), 0);
    for (const auto& [key, text] : lookupChoices(core::golPub().db(), table, column))
        box->addItem(text, key);
}

} // namespace

TFrmBaseCreateVIP::TFrmBaseCreateVIP(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseCreateVIP>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseCreateVIP"));
    setFunctionTag(kTagCreateVIP);
    cbVType = ui->cbVType;
    cbDisFA = ui->cbDisFA;
    cbUseState = ui->cbUseState;
    chkGZ = ui->chkGZ;
    chkTime = ui->chkTime;
    edtTimes = ui->edtTimes;
    chkCZ = ui->chkCZ;
    edtFace = ui->edtFace;
    dtDQ = ui->dtDQ;
    rbRegular = ui->rbRegular;
    rbGroup = ui->rbGroup;
    rbMember = ui->rbMember;
    edtPrefix = ui->edtPrefix;
    edtStart = ui->edtStart;
    edtCount = ui->edtCount;
    chkExclude = ui->chkExclude;
    edtExclude1 = ui->edtExclude1;
    edtExclude2 = ui->edtExclude2;
    btnGenerate = ui->btnGenerate;
    btnDelete = ui->btnDelete;
    btnSave = ui->btnSave;
    btnClose = ui->btnClose;
    grid = ui->gridMembers;
    cbUseState->addItems({QStringLiteral("使用"), QStringLiteral("停用"), QStringLiteral("挂失")});

    // Each click on the box starts its amount again from 0.
    connect(chkTime, &QCheckBox::clicked, this, [this](bool on) {
        // clicked, unlike toggled, is not emitted when code calls setChecked, so the amount is
        // reset by the operator's click alone.
        edtTimes->setText(QStringLiteral("0"));
        edtTimes->setEnabled(on);
    });
    connect(chkCZ, &QCheckBox::clicked, this, [this](bool on) {
        edtFace->setText(QStringLiteral("0"));
        edtFace->setEnabled(on);
    });
    connect(btnGenerate, &QPushButton::clicked, this, &TFrmBaseCreateVIP::btnGenerateClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBaseCreateVIP::btnDeleteClick);
    connect(btnSave, &QPushButton::clicked, this, &TFrmBaseCreateVIP::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmBaseCreateVIP::~TFrmBaseCreateVIP() = default;

void TFrmBaseCreateVIP::FormShow()
{
    if (m_opened)
        return;
    m_opened = true;
    core::guarded([&] {
        grid->applyGridOptions(core::golPub().option);
        fillLookup(cbVType, QStringLiteral("B_VType"), QStringLiteral("VTName"));
        fillLookup(cbDisFA, QStringLiteral("disFA"), QStringLiteral("disName"));
        // The default expiry is counted from the server's date, not this computer's. It is 365
        // days on, a day short of a year when a 29 February lies between.
        dtDQ->setDate(core::golPub().db().serverNow().date().addDays(365));
        showMembers();
    });
}

BatchForm TFrmBaseCreateVIP::typedForm() const
{
    BatchForm f;
    f.VAut_ID = cbVType->currentData().toLongLong();
    f.disFAAut_ID = cbDisFA->currentData().toLongLong();
    f.UseState = cbUseState->currentText();
    f.isGZ = chkGZ->isChecked();
    f.isTime = chkTime->isChecked();
    f.Times = edtTimes->text();
    f.isCZ = chkCZ->isChecked();
    f.faceValue = edtFace->text();
    // The expiry is passed on as midnight at the start of the chosen day.
    f.dqDate = QDateTime(dtDQ->date(), QTime(0, 0));
    // With neither of the first two buttons checked the batch counts as member cards, so no third
    // test is needed.
    f.iType = rbRegular->isChecked() ? kRegularClient : rbGroup->isChecked() ? kGroupClient : kMemberClient;
    f.prefix = edtPrefix->text();
    f.start = edtStart->text();
    f.count = edtCount->text();
    f.exclude = chkExclude->isChecked();
    f.exclude1 = edtExclude1->text();
    f.exclude2 = edtExclude2->text();
    return f;
}

void TFrmBaseCreateVIP::showMembers()
{
    QList<QVariantList> values;
    values.reserve(m_members.size());
    for (const BatchMember& m : std::as_const(m_members))
        values << QVariantList{m.C_ID, m.dqDate, m.UseState, yesNo(m.isGZ), yesNo(m.isCZ), QVariant::fromValue(m.YMoney),
                               yesNo(m.isTime), m.Times};
    tableservice::showValues(grid, values, memberFields());
}

void TFrmBaseCreateVIP::btnGenerateClick()
{
    core::guarded([&] {
        // The old batch goes first, so if generating throws, the list is empty rather than holding
        // cards made from earlier inputs.
        m_members.clear();
        showMembers();
        m_members = generateBatchMembers(typedForm());
        showMembers();
    });
}

void TFrmBaseCreateVIP::btnDeleteClick()
{
    core::guarded([&] {
        const int row = grid->currentRow();
        if (row < 0 || row >= m_members.size())
            return;
        m_members.removeAt(row);
        showMembers();
        // The selection stays at the same position or moves to the new last row: deleting row 4 of
        // rows 0 to 4 leaves four, and qMin(4, 3) gives 3.
        if (!m_members.isEmpty())
            grid->setCurrentRow(qMin(row, int(m_members.size()) - 1));
    });
}

void TFrmBaseCreateVIP::btnSaveClick()
{
    if (m_members.isEmpty())
        return;
    // The hashes go into a copy, so a cancelled run leaves m_members without half-finished
    // entries.
    QList<BatchMember> batch = m_members;
    // Stays true if no member lacks a hash, as after a failed save, and then the hashing is
    // skipped.
    bool hashed = true;
    for (const BatchMember& m : std::as_const(batch))
        hashed = hashed && !m.CardPWD.isEmpty();
    if (!hashed) {
        // The PINs' hashes take a noticeable moment each: made off this thread, with progress,
        // before the short transaction that writes the batch.
        QProgressDialog progress(QStringLiteral("正在生成会员密码..."), QStringLiteral("取消"), 0, int(batch.size()), this);
        progress.setObjectName(QStringLiteral("pdHash"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(300);
        const bool made = hashBatchPins(batch, [&](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            // Lets the click on the cancel button through; returning false then asks hashBatchPins
            // to stop.
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
        if (!made)
            return;
        m_members = batch;   // a failed save keeps the hashes for the next try
    }
    const QString op = core::golPub().currentOperator.UName;
    // The dialog closes on a stored batch alone; otherwise it stays open with the list for another
    // try.
    if (core::guardedSave([&] { saveBatchMembers(core::golPub().db(), batch, op); }) == core::SaveOutcome::Saved)
        accept();
}

} // namespace stock
