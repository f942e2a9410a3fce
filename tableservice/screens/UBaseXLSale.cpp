/*
 * Shows the limited dishes in a grid and writes back the limits that were changed. m_dishes holds
 * the full list, while m_shown maps each grid row to its dish, so the two let a filter hide rows
 * without losing them. Each refill of the grid first takes the typed limits back through that map,
 * which must therefore still describe the rows on screen. Saving sends the changed dishes only and
 * then reads the list again.
 */
#include "tableservice/screens/UBaseXLSale.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/DataGrid.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "tableservice/logic/KitchenFlow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tableservice {

namespace {
// Both lists and the values built in showFiltered() share one column order, so a new column has to
// go into all three at the same place.
const QStringList kFields{QStringLiteral("C_ID"), QStringLiteral("C_Name"), QStringLiteral("JianPin"),
                          QStringLiteral("ysAmount"), QStringLiteral("XlAmount")};
const QStringList kTitles{QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("英文名"),
                          QStringLiteral("已售数量"), QStringLiteral("限制数量")};
} // namespace

TFrmBaseXLSale::TFrmBaseXLSale(QWidget* parent) : core::TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseXLSale"));
    setWindowTitle(QStringLiteral("限量销售"));
    auto* box = new QGroupBox(QStringLiteral("限量销售(限制一个市别)"), this);
    m_grid = new core::DataGrid(box);
    m_grid->setObjectName(QStringLiteral("grdXL"));
    (new QVBoxLayout(box))->addWidget(m_grid);
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("edtCID"));
    m_save = new QPushButton(QStringLiteral("保存(F4)"), this);
    m_save->setObjectName(QStringLiteral("btnSave"));
    m_save->setAutoDefault(false);
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    m_close->setAutoDefault(false);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("编号"), this));
    bar->addWidget(m_code);
    bar->addStretch();
    bar->addWidget(m_save);
    bar->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(box);
    resize(640, 480);
    connect(m_code, &QLineEdit::textChanged, this, [this] { showFiltered(); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmBaseXLSale::FormShow()
{
    core::guarded([this] { reload(); });
}

void TFrmBaseXLSale::reload()
{
    m_dishes.clear();
    for (const core::Row& r : readLimitedDishes(core::golPub().db())) {
        Dish d;
        d.id = r.integer(QStringLiteral("Aut_ID"));
        d.code = r.text(QStringLiteral("C_ID"));
        d.name = r.text(QStringLiteral("C_Name"));
        d.shortName = r.text(QStringLiteral("JianPin"));
        d.sold = r.money(QStringLiteral("ysAmount")).toString();
        d.limit = r.money(QStringLiteral("XlAmount")).toString();
        m_dishes << d;
    }
    // The map must be empty before showFiltered() runs: its takeEdits() would otherwise copy
    // limits from the old grid onto the dishes just read.
    m_shown.clear();
    showFiltered();
}

void TFrmBaseXLSale::takeEdits()
{
    core::GridModel* model = m_grid->model();
    for (int row = 0; row < m_shown.size() && row < model->rowCount(); ++row) {
        Dish& d = m_dishes[m_shown.at(row)];
        const QString limit = model->value(row, QStringLiteral("XlAmount")).toString();
        // Limits are compared as text, so another spelling of the same number also marks the dish
        // as changed. The mark lasts until reload() builds the list anew.
        if (limit != d.limit) {
            d.limit = limit;
            d.changed = true;
        }
    }
}

void TFrmBaseXLSale::showFiltered()
{
    // This has to come before m_shown is cleared, while grid rows can still be traced to their
    // dishes.
    takeEdits();
    const QString typed = m_code->text().trimmed();
    m_shown.clear();
    QList<QVariantList> rows;
    for (int i = 0; i < m_dishes.size(); ++i) {
        const Dish& d = m_dishes.at(i);
        if (!typed.isEmpty() && !d.code.contains(typed, Qt::CaseInsensitive))
            continue;
        m_shown << i;
        rows << QVariantList{d.code, d.name, d.shortName, d.sold, d.limit};
    }
    m_grid->setRows(kFields, rows);
    core::GridModel* model = m_grid->model();
    for (int c = 0; c < kFields.size(); ++c) {
        core::GridModel::Column col = model->column(c);
        col.title = kTitles.at(c);
        // Column 4 is XlAmount, the one column takeEdits() reads back.
        col.readOnly = c != 4;
        model->setColumn(c, col);
    }
    model->setEditable(true);
}

void TFrmBaseXLSale::save()
{
    core::guarded([this] {
        core::CheckRight(8, rightsMask(), true);
        takeEdits();
        QList<DishLimit> limits;
        for (const Dish& d : m_dishes)
            if (d.changed) {
                core::Money limit;
                // A blank limit counts as 0. One text that is no number throws before saveLimits
                // is reached, so no limit of the batch is written and the edits stay cached.
                if (!core::Money::tryParse(d.limit.trimmed().isEmpty() ? QStringLiteral("0") : d.limit.trimmed(), &limit))
                    throw core::UserError(QStringLiteral("出品【%1】的限制数量不是数字").arg(d.code));
                limits << DishLimit{d.id, limit};
            }
        saveLimits(core::golPub().db(), limits);
        core::ShowMsg(1029);
        // Reading again drops the changed marks, so a second save without edits sends an empty
        // list.
        reload();
    });
}

void TFrmBaseXLSale::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F4) {
        save();
        return;
    }
    core::TFrmBase::keyPressEvent(e);
}

} // namespace tableservice
