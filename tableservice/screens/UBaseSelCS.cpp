/*
 * Shows one button per chef row read from the database and keeps the name of the one clicked. All
 * the work is done in the constructor, so the list is not reread while the dialog lives. A chef
 * button stores its name before it accepts, so chosen() and chefName() can be read once the dialog
 * has closed.
 */
#include "tableservice/screens/UBaseSelCS.h"

#include "core/logic/Guard.h"
#include "tableservice/logic/KitchenFlow.h"

#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tableservice {

namespace {
constexpr int kButtonWidth = 110;
constexpr int kButtonHeight = 60;
constexpr int kPanelWidth = 560;
} // namespace

TFrmBaseSelCS::TFrmBaseSelCS(core::Db& db, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBaseSelCS"));
    setWindowTitle(QStringLiteral("厨师确认"));
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnlChefs"));
    auto* grid = new QGridLayout(panel);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    // 560 / 110 gives 5 columns; qMax keeps the divisor below from becoming 0 if a button is made
    // wider than the panel.
    const int columns = qMax(1, kPanelWidth / kButtonWidth);
    core::Rows chefs;
    // If the read fails, chefs stays empty and the dialog opens with only its exit button.
    core::guarded([&] { chefs = readChefs(db); });
    for (int i = 0; i < chefs.size(); ++i) {
        const QString name = chefs.at(i).text(QStringLiteral("E_Name"));
        auto* b = new QPushButton(name, panel);
        b->setObjectName(QStringLiteral("btnChef%1").arg(i));
        b->setFixedSize(kButtonWidth, kButtonHeight);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, name] {
            m_chosen = true;
            m_name = name;
            accept();
        });
        grid->addWidget(b, i / columns, i % columns, Qt::AlignLeft | Qt::AlignTop);
    }
    // The row below the last button takes the spare height: 7 chefs fill rows 0 and 1, and row 2
    // stretches.
    grid->setRowStretch(chefs.size() / columns + 1, 1);
    grid->setColumnStretch(columns, 1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(panel);
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(kPanelWidth + 24);
    auto* exit = new QPushButton(QStringLiteral("退出"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    exit->setAutoDefault(false);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(exit, 0, Qt::AlignRight);
    resize(kPanelWidth + 40, 360);
}

} // namespace tableservice
