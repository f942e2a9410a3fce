// "批量设置出品厨房": dishes moved to kitchen departments in one batch, picked one by one and
// written together by the save key.
#pragma once
#include "core/logic/Db.h"
#include "core/screens/UBase.h"
#include "stock/screens/MasterGrid.h"

#include <memory>

namespace Ui {
class TFrmBaseChuPinDepartmentSet;
}

namespace stock {

class TFrmBaseChuPinDepartmentSet : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseChuPinDepartmentSet(QWidget* parent = nullptr);
    ~TFrmBaseChuPinDepartmentSet() override;

    MasterGrid& dishes() { return *m_dishes; }
    // The kitchen department whose dishes the grid shows: the first the tree's node selects
    // (0 when it selects none).
    qint64 currentDepartment() const;

public slots:
    // The picker's answer: the dish of that key goes to the current kitchen department
    // (pending); a key of no dish changes nothing.
    void AssignDishToKitchen(qint64 dishKey);
    void btnSelectClick();
    void btnSaveClick();
    void tvTypeClick();

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showDepartment();

    std::unique_ptr<Ui::TFrmBaseChuPinDepartmentSet> ui;
    std::unique_ptr<MasterGrid> m_dishes;
    core::Rows m_departments;
    QList<int> m_selected;          // indexes into m_departments
    bool m_loaded = false;
};

} // namespace stock
