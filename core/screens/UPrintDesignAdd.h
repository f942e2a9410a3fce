// The dialog that names a new print template and says whether it starts from the one shown (layout in UPrintDesignAdd.ui).
#pragma once
#include "core/screens/UBase.h"

#include <memory>

class QLineEdit;
class QRadioButton;
class QPushButton;

namespace Ui {
class TFrmPrintDesignAdd;
}

namespace core {

class TFrmPrintDesignAdd : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmPrintDesignAdd(QWidget* parent = nullptr);
    ~TFrmPrintDesignAdd() override;

    QString formatName() const;
    // True for "空白格式" (start empty), false for "选定格式" (copy the loaded template).
    bool blank() const;

    QLineEdit* edtName;
    QRadioButton* rbSelected;
    QRadioButton* rbBlank;
    QPushButton* btnOK;
    QPushButton* btnCancel;

public slots:
    void btnOKClick();

private:
    std::unique_ptr<Ui::TFrmPrintDesignAdd> ui;
};

} // namespace core
