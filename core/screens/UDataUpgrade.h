// The maintenance screens of the single-machine catalog: "数据维护" (repair, clearing, training copy), "数据操作" (backup and restore), the training-account chooser and the start-up progress window (layouts in their .ui files).
#pragma once
#include "core/screens/UBase.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmDataUpgrade;
class TFrmBaseDataBR;
class TFrmBaseLearnAccount;
class TFrmInitSys;
}

namespace core {

class TDM;

// "数据维护" (tag 1006).
class TFrmDataUpgrade : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmDataUpgrade(QWidget* parent = nullptr);
    ~TFrmDataUpgrade() override;
    void setDataModule(TDM* dm);

    std::unique_ptr<Ui::TFrmDataUpgrade> ui;

public slots:
    void btnRepairClick();
    void btnClearClick();
    void btnLearnClick();
    void pnlBottomDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDM* m_dm = nullptr;
};

// "数据操作" (tag 1003): backup to and restore from ".cbt" files.
class TFrmBaseDataBR : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseDataBR(QWidget* parent = nullptr);
    ~TFrmBaseDataBR() override;
    void setDataModule(TDM* dm) { m_dm = dm; }

    std::unique_ptr<Ui::TFrmBaseDataBR> ui;

public slots:
    void btnFileClick();
    void btnOKClick();

private:
    TDM* m_dm = nullptr;
};

// "学习帐套类别": the prepared training account sets, at start-up with the marker "sample".
class TFrmBaseLearnAccount : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseLearnAccount(TDM& dm, QWidget* parent = nullptr);
    ~TFrmBaseLearnAccount() override;

    std::unique_ptr<Ui::TFrmBaseLearnAccount> ui;

public slots:
    void btnOKClick();

private:
    TDM& m_dm;
};

// The progress window of the menu builder.
class TFrmInitSys : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmInitSys(QWidget* parent = nullptr);
    ~TFrmInitSys() override;
    void setRange(int maximum);
    void step();

    std::unique_ptr<Ui::TFrmInitSys> ui;
};

} // namespace core
