// The unit chooser "选择单位": one button per unit of a dish, F1 to F3.
#pragma once
#include "tableservice/logic/TableRoutines.h"

#include <QDialog>
#include <array>

class QPushButton;

namespace tableservice {

// btnUnit1 .. btnUnit3 carry the dish's units (an empty unit's button is disabled); a click
// or F1 .. F3 chooses. Closing without a choice leaves confirmed() false.
class TFrmSelUnit : public QDialog
{
    Q_OBJECT
public:
    TFrmSelUnit(const QList<DishUnit>& units, QWidget* parent = nullptr);

    bool confirmed() const { return m_chosen >= 0; }
    QString unit() const { return m_chosen >= 0 ? m_units[m_chosen].unit : QString(); }
    core::Money price() const { return m_chosen >= 0 ? m_units[m_chosen].price : core::Money(); }
    QPushButton* button(int n) const { return n >= 1 && n <= 3 ? m_buttons[n - 1] : nullptr; }

public slots:
    void choose(int n);   // 1 .. 3

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QList<DishUnit> m_units;
    std::array<QPushButton*, 3> m_buttons{};
    int m_chosen = -1;
};

} // namespace tableservice
