// "厨师确认": picks the chef who put a dish out.
#pragma once
#include <QDialog>

namespace core {
class Db;
}

namespace tableservice {

// One 110 × 60 button per chef, as many to a row as fit the panel's width; a button
// chooses and closes, "退出" closes without a choice.
class TFrmBaseSelCS : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmBaseSelCS(core::Db& db, QWidget* parent = nullptr);

    bool chosen() const { return m_chosen; }
    QString chefName() const { return m_name; }

private:
    bool m_chosen = false;
    QString m_name;
};

} // namespace tableservice
