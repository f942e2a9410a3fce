// The new group dialog "用户组" of the rights screen (layout in UUGroup.ui).
#pragma once
#include "core/screens/UBase.h"

#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TFrmUGroup;
}

namespace core {

// Asks for "组名称" and adds the group with its rights rows; an empty name keeps it open.
class TFrmUGroup : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmUGroup(QWidget* parent = nullptr);
    ~TFrmUGroup() override;

    // The new group's R_ID once "确定" added it, else 0.
    qint64 newKey() const { return m_key; }

    QLineEdit* edtUGroup;
    QPushButton* btnOK;
    QPushButton* btnCancel;

public slots:
    void btnOKClick();

private:
    std::unique_ptr<Ui::TFrmUGroup> ui;
    qint64 m_key = 0;
};

} // namespace core
