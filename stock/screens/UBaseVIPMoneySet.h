// "储值卡设置": the one row of stored-value card settings every program reads, with the member cards' key.
#pragma once
#include "core/screens/UBase.h"
#include "stock/logic/Clients.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace Ui {
class TFrmBaseVIPMoneySet;
}

namespace stock {

class TFrmBaseVIPMoneySet : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseVIPMoneySet(QWidget* parent = nullptr);
    ~TFrmBaseVIPMoneySet() override;

    QComboBox* cbCarType;
    QComboBox* cbUseState;
    QCheckBox* chkFDSelf;
    QCheckBox* chkCZCard;
    QCheckBox* chkFindCard;
    QCheckBox* chkNotNet;     // kept in the row, not shown
    QCheckBox* chkUMIMa;
    QCheckBox* chkPrint;
    QLineEdit* edtCardPWD;
    QPushButton* btnSaveKey;
    QLineEdit* edtDServer;
    QLineEdit* edtDUser;
    QLineEdit* edtDPwd;
    QLineEdit* edtDPort;
    QPushButton* sbtSave;     // 保存(F4)
    QPushButton* sbtClose;

public slots:
    void sbtSaveClick();
    void btnSaveKeyClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TFrmBaseVIPMoneySet> ui;
    void showSettings();
    VIPSettings typed() const;
    // Cards already made keep the key they were made with: a new key is asked first.
    bool keyChangeAccepted(const VIPSettings& s);
    void save(VIPSettings s);

    VIPSettings m_settings;
    bool m_opened = false;
};

} // namespace stock
