#include "frontdesk/screens/UBaseTaoCanBOM.h"

#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"
#include "core/screens/ShowMessage.h"
#include "frontdesk/screens/PickerKit.h"
#include "tableservice/screens/RowsGrid.h"
#include "tableservice/screens/USoftKeypad.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace frontdesk {

namespace {

const QList<tableservice::GridField>& componentFields()
{
    static const QList<tableservice::GridField> fields{
        {"C_ID", "编号"},
        {"C_Name", "出品名称"},
        {"Unit", "单位"},
        {"Amount", "数量", core::ColumnFormat::Quantity},
        {"TName", "分组"},
    };
    return fields;
}

QLineEdit* infoField(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

} // namespace

TFrmBaseTaoCanBOM::TFrmBaseTaoCanBOM(core::Db& db, const QString& T_ID, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBaseTaoCanBOM"));
    setWindowTitle(QStringLiteral("套餐出品选择"));
    resize(1000, 700);

    auto* info = new QGroupBox(QStringLiteral("套餐信息"), this);
    auto* form = new QFormLayout(info);
    auto* tid = infoField(QStringLiteral("edtTID"), info);
    auto* tname = infoField(QStringLiteral("edtTName"), info);
    auto* tprice = infoField(QStringLiteral("edtTPrice"), info);
    auto* amount = infoField(QStringLiteral("edtCPAmount"), info);
    form->addRow(QStringLiteral("编号"), tid);
    form->addRow(QStringLiteral("套餐名称"), tname);
    form->addRow(QStringLiteral("价格"), tprice);
    form->addRow(QStringLiteral("出品数量"), amount);

    auto* availableBox = new QGroupBox(QStringLiteral("可选出品"), this);
    m_tabs = new QTabBar(availableBox);
    m_tabs->setObjectName(QStringLiteral("tabGroup"));
    m_available = new core::DataGrid(availableBox);
    m_available->setObjectName(QStringLiteral("grdAvailable"));
    auto* al = new QVBoxLayout(availableBox);
    al->addWidget(m_tabs);
    al->addWidget(m_available, 1);

    auto* chosenBox = new QGroupBox(QStringLiteral("已选出品"), this);
    m_chosen = new core::DataGrid(chosenBox);
    m_chosen->setObjectName(QStringLiteral("grdChosen"));
    auto* cl = new QVBoxLayout(chosenBox);
    cl->addWidget(m_chosen, 1);

    auto* keys = new QVBoxLayout;
    const QList<std::pair<QString, QString>> captions{
        {QStringLiteral("选定"), QStringLiteral("sbtChoose")}, {QStringLiteral("删除"), QStringLiteral("sbtDelete")},
        {QStringLiteral("数量"), QStringLiteral("sbtAmount")}, {QStringLiteral("▲"), QStringLiteral("sbtUp")},
        {QStringLiteral("▼"), QStringLiteral("sbtDown")},     {QStringLiteral("下单"), QStringLiteral("sbtOrder")},
        {QStringLiteral("退出"), QStringLiteral("sbtExit")}};
    QHash<QString, TSkinButton*> key;
    for (const auto& [caption, name] : captions) {
        key[name] = pickerKey(caption, name, this);
        keys->addWidget(key[name]);
    }
    keys->addStretch();
    connect(key[QStringLiteral("sbtChoose")], &QPushButton::clicked, this, &TFrmBaseTaoCanBOM::sbtChooseClick);
    connect(key[QStringLiteral("sbtDelete")], &QPushButton::clicked, this, &TFrmBaseTaoCanBOM::sbtDeleteClick);
    connect(key[QStringLiteral("sbtAmount")], &QPushButton::clicked, this, &TFrmBaseTaoCanBOM::sbtAmountClick);
    connect(key[QStringLiteral("sbtOrder")], &QPushButton::clicked, this, &TFrmBaseTaoCanBOM::sbtOrderClick);
    connect(key[QStringLiteral("sbtExit")], &QPushButton::clicked, this, &QDialog::reject);
    connect(key[QStringLiteral("sbtUp")], &QPushButton::clicked, this, [this] { moveRow(-1); });
    connect(key[QStringLiteral("sbtDown")], &QPushButton::clicked, this, [this] { moveRow(1); });
    connect(m_available, &core::DataGrid::rowActivated, this, &TFrmBaseTaoCanBOM::sbtChooseClick);
    connect(m_chosen, &core::DataGrid::rowActivated, this, &TFrmBaseTaoCanBOM::sbtDeleteClick);

    auto* grids = new QVBoxLayout;
    grids->addWidget(availableBox, 1);
    grids->addWidget(chosenBox, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(grids, 1);
    body->addLayout(keys);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(info);
    lay->addLayout(body, 1);

    colourPickerKeys(this);
    core::guarded([&] {
        m_choice = SetMealChoice::open(db, T_ID);
        const core::Row& meal = m_choice->setMeal();
        tid->setText(meal.text(QStringLiteral("T_ID")));
        tname->setText(meal.text(QStringLiteral("TName")));
        tprice->setText(meal.money(QStringLiteral("TPrice")).toString(2));
        amount->setText(meal.money(QStringLiteral("CPAmount")).toString());
        for (const QString& t : m_choice->tabs())
            m_tabs->addTab(t);
    });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) {
        if (!m_choice)
            return;
        m_choice->setTab(m_tabs->tabText(i));
        redraw();
    });
    redraw();
}

core::Row TFrmBaseTaoCanBOM::setMeal() const
{
    return m_choice ? m_choice->setMeal() : core::Row();
}

core::Rows TFrmBaseTaoCanBOM::chosen() const
{
    return m_choice ? m_choice->chosen() : core::Rows();
}

void TFrmBaseTaoCanBOM::redraw()
{
    if (!m_choice)
        return;
    const int a = m_available->currentRow();
    const int c = m_chosen->currentRow();
    tableservice::showRows(m_available, m_choice->available(), componentFields());
    tableservice::showRows(m_chosen, m_choice->chosen(), componentFields());
    const int na = int(m_choice->available().size());
    const int nc = int(m_choice->chosen().size());
    if (na > 0)
        m_available->setCurrentRow(qBound(0, a, na - 1));
    if (nc > 0)
        m_chosen->setCurrentRow(qBound(0, c, nc - 1));
}

void TFrmBaseTaoCanBOM::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    if (!m_choice) {
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    QTimer::singleShot(200, this, &TFrmBaseTaoCanBOM::confirmItself);
}

void TFrmBaseTaoCanBOM::confirmItself()
{
    if (m_choice->servesEverything()) {
        m_choice->chooseEverything();
        redraw();
        sbtOrderClick();
        return;
    }
    m_choice->placeFixed();
    redraw();
}

void TFrmBaseTaoCanBOM::sbtChooseClick()
{
    if (!m_choice)
        return;
    m_choice->choose(m_available->currentRow());
    redraw();
}

void TFrmBaseTaoCanBOM::sbtDeleteClick()
{
    if (m_choice && m_choice->remove(m_chosen->currentRow()))
        redraw();
}

void TFrmBaseTaoCanBOM::sbtAmountClick()
{
    if (!m_choice)
        return;
    const int row = m_chosen->currentRow();
    if (row < 0 || row >= m_choice->chosen().size() || m_choice->chosen()[row].flag(QStringLiteral("isSel")))
        return;
    const QString typed = tableservice::SoftKeypad(tableservice::KeypadVariant::TableService, {}, this);
    core::guarded([&] { m_choice->setPortions(row, typed); });
    redraw();
}

void TFrmBaseTaoCanBOM::sbtOrderClick()
{
    if (!m_choice)
        return;
    if (!m_choice->addsUp()) {
        core::ShowDlg(QStringLiteral("套餐配套出品选择不对，出品数量必须一样!"), false);
        return;
    }
    m_confirmed = true;
    accept();
}

void TFrmBaseTaoCanBOM::moveRow(int step)
{
    core::DataGrid* grid = m_available->isAncestorOf(focusWidget()) || focusWidget() == m_available ? m_available : m_chosen;
    const int rows = grid == m_available ? int(m_choice ? m_choice->available().size() : 0)
                                         : int(m_choice ? m_choice->chosen().size() : 0);
    if (rows == 0)
        return;
    grid->setCurrentRow(qBound(0, grid->currentRow() + step, rows - 1));
}

} // namespace frontdesk
