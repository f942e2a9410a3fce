/*
 * Edits one dish category held in m_category. The constructor reads it and showCategory copies it
 * to the widgets; btnSaveClick copies the widgets back and hands it to saveDishCategory. A
 * successful save closes the dialog or, with the continue box ticked, starts over with a blank
 * category, while a failed one keeps the typed values on screen.
 */
#include "stock/screens/UBaseListChuPinTypeEdit.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/GolPub.h"
#include "ui_UBaseListChuPinTypeEdit.h"

#include <QShortcut>

namespace stock {

TFrmBaseListChuPinTypeEdit::TFrmBaseListChuPinTypeEdit(const QString& code, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmBaseListChuPinTypeEdit>())
{
    ui->setupUi(this);
    connect(ui->btnSave, &QPushButton::clicked, this, &TFrmBaseListChuPinTypeEdit::btnSaveClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, this,
            &TFrmBaseListChuPinTypeEdit::btnSaveClick);
    core::guarded([&] { m_category = readDishCategory(core::golPub().db(), code); });
    showCategory();
}

TFrmBaseListChuPinTypeEdit::~TFrmBaseListChuPinTypeEdit() = default;

void TFrmBaseListChuPinTypeEdit::showCategory()
{
    ui->edtID->setText(m_category.ID);
    ui->edtTName->setText(m_category.TName);
    ui->edtCBOrder->setValue(m_category.CBOrder);
    ui->chkMertic->setChecked(m_category.isMertic);
    ui->edtID->setFocus();
}

void TFrmBaseListChuPinTypeEdit::btnSaveClick()
{
    m_category.ID = ui->edtID->text();
    m_category.TName = ui->edtTName->text();
    m_category.CBOrder = ui->edtCBOrder->value();
    m_category.isMertic = ui->chkMertic->isChecked();
    // This editor tells its own refusals and a failed write as "保存数据出错！", and stays open.
    try {
        saveDishCategory(core::golPub().db(), m_category);
    } catch (const core::UserError& e) {
        core::showInfo(e.text());
        // The refusal is recognised by its text, so this literal must equal the one thrown, or the
        // focus does not return to the code.
        if (e.text() == QStringLiteral("编号长度应该是偶数位！"))
            ui->edtID->setFocus();
        return;
    } catch (const core::Error&) {
        core::showInfo(QStringLiteral("保存数据出错！"));
        return;
    }
    // Stays true through later rounds of continuous add, so written() reports an earlier save even
    // when the dialog ends by reject.
    m_written = true;
    if (!ui->chkContinue->isChecked()) {
        accept();
        return;
    }
    m_category = DishCategory{};
    showCategory();
}

} // namespace stock
