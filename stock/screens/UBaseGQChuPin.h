// The back office's sold-out marks: dishes on sale by category beside the sold-out ones,
// marked and offered again one by one or all at once.
#pragma once
#include "core/logic/Db.h"
#include "core/screens/UBase.h"

#include <memory>

namespace Ui {
class TFrmBaseGQChuPin;
}

namespace stock {

class TFrmBaseGQChuPin : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseGQChuPin(QWidget* parent = nullptr);
    ~TFrmBaseGQChuPin() override;

public slots:
    void sbtGQClick();
    void sbtSaleClick();
    void sbtClearClick();

protected:
    void FormShow() override;

private:
    void loadSoldOut();
    void loadOnSale();
    void reloadBoth();

    std::unique_ptr<Ui::TFrmBaseGQChuPin> ui;
    core::Rows m_soldOut;
    bool m_loaded = false;
};

} // namespace stock
