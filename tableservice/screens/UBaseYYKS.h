// "营业开市": opens a new business day once every bill is settled.
#pragma once
#include "core/screens/UBase.h"

class QProgressBar;
class QPushButton;

namespace tableservice {

// "开市" needs right 2048 and a confirmation (1111); an open bill refuses it (1112); done
// it shows 1115 and closes.
class TFrmBaseYYKS : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseYYKS(QWidget* parent = nullptr);

    QProgressBar* progress() const { return m_progress; }
    void startDay();

private:
    QProgressBar* m_progress = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace tableservice
