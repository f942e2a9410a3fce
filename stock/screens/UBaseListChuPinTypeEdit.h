// The dish category editor "出品类别": one category of B_ChuPinType added or edited, with
// continuous add.
#pragma once
#include "stock/logic/Dishes.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmBaseListChuPinTypeEdit;
}

namespace stock {

class TFrmBaseListChuPinTypeEdit : public QDialog
{
    Q_OBJECT
public:
    // An empty `code` adds a category; otherwise the category of that code is edited.
    explicit TFrmBaseListChuPinTypeEdit(const QString& code, QWidget* parent = nullptr);
    ~TFrmBaseListChuPinTypeEdit() override;
    // True once a category was written.
    bool written() const { return m_written; }

public slots:
    void btnSaveClick();

private:
    void showCategory();

    std::unique_ptr<Ui::TFrmBaseListChuPinTypeEdit> ui;
    DishCategory m_category;
    bool m_written = false;
};

} // namespace stock
