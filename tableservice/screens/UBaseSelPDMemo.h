// "跑单说明": the written reason of a bill's walk-out, void or re-open in the bill check (layout in UBaseSelPDMemo.ui).
#pragma once
#include "core/screens/UBase.h"

#include <memory>

namespace Ui {
class TFrmBaseSelPDMemo;
}

namespace tableservice {

// "确定" with an empty text shows 1110 (1117 for a re-open) and stays open; "关闭" leaves
// unconfirmed.
class TFrmBaseSelPDMemo : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseSelPDMemo(QWidget* parent = nullptr);
    ~TFrmBaseSelPDMemo() override;

    // A re-open's reason: titled "补救说明".
    void setReopen(bool reopen);
    bool confirmed() const { return m_confirmed; }
    QString text() const;

public slots:
    void btnOKClick();
    void btnCloseClick();

private:
    std::unique_ptr<Ui::TFrmBaseSelPDMemo> ui;
    bool m_reopen = false;
    bool m_confirmed = false;
};

} // namespace tableservice
