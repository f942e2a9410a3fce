// "批量生成": makes a numbered run of cash vouchers at once (layout in UBaseTicketPl.ui).
#pragma once
#include "core/screens/UBase.h"
#include "tableservice/logic/Vouchers.h"

#include <memory>

class QLineEdit;

namespace Ui {
class TFrmBaseTicketPl;
}

namespace tableservice {

class TFrmBaseTicketPl : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseTicketPl(QWidget* parent = nullptr);
    ~TFrmBaseTicketPl() override;

    TicketBatch batch() const;
    // How many vouchers the last 批量生成 made.
    int created() const { return m_created; }

public slots:
    void btnCreateClick();

private:
    // The from, to and value fields take only numbers: anything else is said (1091) and
    // emptied.
    void checkNumber(QLineEdit* edit, bool amount);

    std::unique_ptr<Ui::TFrmBaseTicketPl> ui;
    int m_created = 0;
};

} // namespace tableservice
