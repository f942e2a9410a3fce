// The count dialog "同房多席": how many parties sit at one table.
#pragma once
#include "core/logic/ProgramKind.h"

#include <QDialog>

class QLineEdit;

namespace tableservice {

// edtNum "席数" (default "2"); btnOK "确定" takes a whole number above 1, anything else shows
// message 1081; btnClose "退出" closes unconfirmed.
class TFrmSelRoomNum : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmSelRoomNum(QWidget* parent = nullptr, core::ProgramKind program = core::ProgramKind::Corvane);

    bool confirmed() const { return m_confirmed; }
    int count() const { return m_count; }
    QLineEdit* box() const { return m_edit; }

public slots:
    void btnOKClick();

private:
    core::ProgramKind m_program;
    QLineEdit* m_edit = nullptr;
    bool m_confirmed = false;
    int m_count = 0;
};

} // namespace tableservice
