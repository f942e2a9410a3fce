/*
 * Offers up to three units of a dish as buttons and function keys, both of which end in choose(),
 * where the pick is stored as an index into m_units for unit() and price() to read.
 */
#include "tableservice/screens/USelUnit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace tableservice {

TFrmSelUnit::TFrmSelUnit(const QList<DishUnit>& units, QWidget* parent) : QDialog(parent), m_units(units)
{
    setObjectName(QStringLiteral("FrmSelUnit"));
    setWindowTitle(QStringLiteral("选择单位"));
    // Filling up to three entries lets the loop and choose() index 0 to 2 freely; a dish with one
    // unit gets two disabled buttons, "F2" and "F3".
    while (m_units.size() < 3)
        m_units.append(DishUnit{});
    auto* lay = new QHBoxLayout(this);
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(m_units[i].unit.isEmpty()
                                      ? QStringLiteral("F%1").arg(i + 1)
                                      : QStringLiteral("%1 (F%2)\n%3").arg(m_units[i].unit).arg(i + 1).arg(m_units[i].price.toString(2)),
                                  this);
        b->setObjectName(QStringLiteral("btnUnit%1").arg(i + 1));
        b->setMinimumSize(110, 70);
        b->setAutoDefault(false);
        b->setEnabled(!m_units[i].unit.isEmpty());
        connect(b, &QPushButton::clicked, this, [this, i] { choose(i + 1); });
        m_buttons[i] = b;
        lay->addWidget(b);
    }
}

void TFrmSelUnit::choose(int n)
{
    // F1 to F3 arrive here even when their button is disabled, so an empty unit must be turned
    // away again.
    if (n < 1 || n > 3 || m_units[n - 1].unit.isEmpty())
        return;
    m_chosen = n - 1;
    accept();
}

void TFrmSelUnit::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F1: choose(1); return;
    case Qt::Key_F2: choose(2); return;
    case Qt::Key_F3: choose(3); return;
    default: QDialog::keyPressEvent(e);
    }
}

} // namespace tableservice
