// "积分规则": the points a customer earns per amount spent, and the points levels that move a customer to a better discount scheme.
#pragma once
#include "core/screens/UBase.h"
#include "stock/logic/PointsRules.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace Ui {
class TFrmBaseClientRecordRule;
}

namespace stock {

class TFrmBaseClientRecordRule : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseClientRecordRule(QWidget* parent = nullptr);
    ~TFrmBaseClientRecordRule() override;

    QLineEdit* edtTotal;
    QLineEdit* edtRecord;
    QTableWidget* grdLevels;
    QPushButton* btnAdd;
    QPushButton* btnSave;
    QPushButton* btnCancel;
    QPushButton* btnDelete;
    QPushButton* btnClose;

    // The level grid's columns.
    enum LevelColumn { colRecord, colScheme, colDiscount, colRemark };
    QComboBox* schemeBox(int row) const;

public slots:
    void btnAddClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TFrmBaseClientRecordRule> ui;
    void showRules(const PointsRules& rules);
    void addLevelRow(const PointsLevel& level);
    void schemeChosen(QComboBox* box);
    // The rules as the screen holds them now, the typed numbers as typed.
    PointsRules typedRules() const;

    PointsRules m_seen;              // as loaded or last saved
    QList<PointsLevel> m_levels;     // one per grid row
    QList<PointsScheme> m_schemes;
    bool m_opened = false;
};

} // namespace stock
