// The banquet-table picker "宴会房间": the tables of a bill, checked to serve a dish to them.
#pragma once
#include "core/logic/Db.h"

#include <QDialog>

class QListWidget;

namespace tableservice {

// lstRoom lists the bill's XFRoom tables with a check box each; btnOK "确定(F4)" gives
// "[R_ID]" for every checked table in list order; btnClose closes unconfirmed.
class TFrmBaseSelYX : public QDialog
{
    Q_OBJECT
public:
    TFrmBaseSelYX(core::Db& db, const QString& BNo, QWidget* parent = nullptr);

    bool confirmed() const { return m_confirmed; }
    QString result() const { return m_result; }
    QListWidget* list() const { return m_list; }

public slots:
    void btnOKClick();

private:
    QListWidget* m_list = nullptr;
    bool m_confirmed = false;
    QString m_result;
};

} // namespace tableservice
