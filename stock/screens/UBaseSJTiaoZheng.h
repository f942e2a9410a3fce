// The dishes' daily values without the dish editor: today's market prices, and (the same
// screen again) the commissions.
#pragma once
#include "core/screens/UBase.h"
#include "stock/screens/MasterGrid.h"

#include <memory>

namespace Ui {
class TFrmBaseSJTiaoZheng;
}

namespace stock {

class TFrmBaseSJTiaoZheng : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseSJTiaoZheng(QWidget* parent = nullptr);
    ~TFrmBaseSJTiaoZheng() override;

    MasterGrid& dishes() { return *m_dishes; }

public slots:
    void sbtSaveClick();
    void edtFindChange(const QString& text);

protected:
    enum class Values { MarketPrices, Commissions };
    TFrmBaseSJTiaoZheng(Values values, QWidget* parent);
    void FormShow() override;

private:
    void load();

    Values m_values;
    std::unique_ptr<Ui::TFrmBaseSJTiaoZheng> ui;
    std::unique_ptr<MasterGrid> m_dishes;
    bool m_loaded = false;
};

class TFrmBaseTCWeiHu : public TFrmBaseSJTiaoZheng
{
    Q_OBJECT
public:
    explicit TFrmBaseTCWeiHu(QWidget* parent = nullptr);
};

} // namespace stock
