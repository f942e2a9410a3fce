// "批量制会员卡": a run of numbered members made in one go, with their PINs and face values.
#pragma once
#include "core/screens/UBase.h"
#include "stock/logic/Clients.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Ui {
class TFrmBaseCreateVIP;
}

namespace core {
class DataGrid;
}

namespace stock {

class TFrmBaseCreateVIP : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseCreateVIP(QWidget* parent = nullptr);
    // Defined in the .cpp file, where the Ui class is complete, because unique_ptr needs the full
    // type to delete it.
    ~TFrmBaseCreateVIP() override;

    // The live list, not a copy: it changes as cards are generated, deleted or hashed.
    const QList<BatchMember>& members() const { return m_members; }
    BatchForm typedForm() const;

    // These pointers are taken from ui in the constructor and belong to the form's widget tree, so
    // nothing here deletes them.
    QComboBox* cbVType;
    QComboBox* cbDisFA;
    QComboBox* cbUseState;
    QCheckBox* chkGZ;
    QCheckBox* chkTime;
    QLineEdit* edtTimes;
    QCheckBox* chkCZ;
    QLineEdit* edtFace;
    QDateEdit* dtDQ;
    QRadioButton* rbRegular;
    QRadioButton* rbGroup;
    QRadioButton* rbMember;
    QLineEdit* edtPrefix;
    QLineEdit* edtStart;
    QLineEdit* edtCount;
    QCheckBox* chkExclude;
    QLineEdit* edtExclude1;
    QLineEdit* edtExclude2;
    core::DataGrid* grid;
    QPushButton* btnGenerate;
    QPushButton* btnDelete;
    QPushButton* btnSave;
    QPushButton* btnClose;

public slots:
    void btnGenerateClick();
    void btnDeleteClick();
    void btnSaveClick();

protected:
    void FormShow() override;

private:
    void showMembers();

    std::unique_ptr<Ui::TFrmBaseCreateVIP> ui;

    // One entry per grid row in the same order; btnDeleteClick relies on it.
    QList<BatchMember> m_members;
    bool m_opened = false;
};

} // namespace stock
