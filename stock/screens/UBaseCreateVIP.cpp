#include "stock/screens/UBaseCreateVIP.h"

#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "tableservice/screens/RowsGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace stock {

using core::ColumnFormat;
using core::FooterKind;
using tableservice::GridField;

namespace {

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

template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

void fillLookup(QComboBox* box, const QString& table, const QString& column)
{
    box->clear();
    box->addItem(QString(), 0);
    for (const auto& [key, text] : lookupChoices(core::golPub().db(), table, column))
        box->addItem(text, key);
}

} // namespace

TFrmBaseCreateVIP::TFrmBaseCreateVIP(QWidget* parent) : core::TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseCreateVIP"));
    setWindowTitle(QStringLiteral("批量制会员卡"));
    setFunctionTag(kTagCreateVIP);
    auto* fields = new QGroupBox(QStringLiteral("会员资料"), this);
    auto* form = new QGridLayout(fields);
    cbVType = named(new QComboBox(fields), "cbVType");
    cbDisFA = named(new QComboBox(fields), "cbDisFA");
    cbUseState = named(new QComboBox(fields), "cbUseState");
    cbUseState->addItems({QStringLiteral("使用"), QStringLiteral("停用"), QStringLiteral("挂失")});
    chkGZ = named(new QCheckBox(QStringLiteral("可挂账"), fields), "chkGZ");
    chkTime = named(new QCheckBox(QStringLiteral("限次卡"), fields), "chkTime");
    edtTimes = named(new QLineEdit(QStringLiteral("0"), fields), "edtTimes");
    chkCZ = named(new QCheckBox(QStringLiteral("储值卡"), fields), "chkCZ");
    edtFace = named(new QLineEdit(QStringLiteral("0"), fields), "edtFace");
    dtDQ = named(new QDateEdit(fields), "dtDQ");
    dtDQ->setCalendarPopup(true);
    dtDQ->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    rbRegular = named(new QRadioButton(QStringLiteral("常客"), fields), "rbRegular");
    rbGroup = named(new QRadioButton(QStringLiteral("团体"), fields), "rbGroup");
    rbMember = named(new QRadioButton(QStringLiteral("会员"), fields), "rbMember");
    rbMember->setChecked(true);
    edtPrefix = named(new QLineEdit(QStringLiteral("899"), fields), "edtPrefix");
    edtStart = named(new QLineEdit(QStringLiteral("00001"), fields), "edtStart");
    edtStart->setMaxLength(10);
    edtCount = named(new QLineEdit(QStringLiteral("10"), fields), "edtCount");
    edtCount->setMaxLength(5);
    chkExclude = named(new QCheckBox(QStringLiteral("号码排除含"), fields), "chkExclude");
    edtExclude1 = named(new QLineEdit(QStringLiteral("4"), fields), "edtExclude1");
    edtExclude2 = named(new QLineEdit(QStringLiteral("7"), fields), "edtExclude2");
    edtTimes->setEnabled(false);
    edtFace->setEnabled(false);

    int r = 0;
    auto add = [&](const QString& caption, QWidget* w, QWidget* beside = nullptr) {
        form->addWidget(new QLabel(caption, fields), r, 0);
        form->addWidget(w, r, 1);
        if (beside)
            form->addWidget(beside, r, 2);
        ++r;
    };
    add(QStringLiteral("会员类型"), cbVType);
    add(QStringLiteral("折扣方案"), cbDisFA);
    add(QStringLiteral("使用状态"), cbUseState);
    add(QString(), chkGZ);
    add(QStringLiteral("可用次数"), edtTimes, chkTime);
    add(QStringLiteral("面值"), edtFace, chkCZ);
    add(QStringLiteral("到期日期"), dtDQ);
    auto* kinds = new QHBoxLayout;
    for (QRadioButton* b : {rbRegular, rbGroup, rbMember})
        kinds->addWidget(b);
    form->addLayout(kinds, r++, 1, 1, 2);
    add(QStringLiteral("号码前缀"), edtPrefix);
    add(QStringLiteral("起始号码"), edtStart);
    add(QStringLiteral("卡份数"), edtCount);
    auto* ex = new QHBoxLayout;
    ex->addWidget(edtExclude1);
    ex->addWidget(edtExclude2);
    form->addWidget(chkExclude, r, 0);
    form->addLayout(ex, r++, 1, 1, 2);

    grid = named(new core::DataGrid(this), "gridMembers");
    btnGenerate = named(new QPushButton(QStringLiteral("生成会员卡"), this), "btnGenerate");
    btnDelete = named(new QPushButton(QStringLiteral("删除所选"), this), "btnDelete");
    btnSave = named(new QPushButton(QStringLiteral("确定保存"), this), "btnSave");
    btnClose = named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnGenerate, btnDelete, btnSave, btnClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* left = new QVBoxLayout;
    left->addWidget(fields);
    left->addLayout(buttons);
    auto* all = new QHBoxLayout(this);
    all->addLayout(left);
    all->addWidget(grid, 1);

    // Each click on the box starts its amount again from 0.
    connect(chkTime, &QCheckBox::clicked, this, [this](bool on) {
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

void TFrmBaseCreateVIP::FormShow()
{
    if (m_opened)
        return;
    m_opened = true;
    core::guarded([&] {
        grid->applyGridOptions(core::golPub().option);
        fillLookup(cbVType, QStringLiteral("B_VType"), QStringLiteral("VTName"));
        fillLookup(cbDisFA, QStringLiteral("disFA"), QStringLiteral("disName"));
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
    f.dqDate = QDateTime(dtDQ->date(), QTime(0, 0));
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
        if (!m_members.isEmpty())
            grid->setCurrentRow(qMin(row, int(m_members.size()) - 1));
    });
}

void TFrmBaseCreateVIP::btnSaveClick()
{
    if (m_members.isEmpty())
        return;
    QList<BatchMember> batch = m_members;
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
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
        if (!made)
            return;
        m_members = batch;   // a failed save keeps the hashes for the next try
    }
    const QString op = core::golPub().currentOperator.UName;
    if (core::guardedSave([&] { saveBatchMembers(core::golPub().db(), batch, op); }) == core::SaveOutcome::Saved)
        accept();
}

} // namespace stock
