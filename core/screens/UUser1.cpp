/*
 * Asks for an operator's id and password and reports whether they passed as an administrator's.
 * btnLoginClick turns away empty fields, then lets loginByPassword decide; m_result is set just
 * before accept(), so cancelling leaves it false. confirmAdministrator wraps the whole exchange in
 * one call.
 */
#include "core/screens/UUser1.h"

#include "core/logic/Guard.h"
#include "core/logic/Login.h"
#include "core/logic/Prompter.h"
#include "core/screens/GolPub.h"
#include "core/screens/UBaseKeyBoard.h"
#include "ui_UUser1.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

namespace core {

TFrmUser1::TFrmUser1(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmUser1>())
{
    ui->setupUi(this);
    edtUserID = ui->edtUserID;
    edtPwd = ui->edtPwd;
    btnLogin = ui->btnLogin;
    btnCancel = ui->btnCancel;
    edtUserID->installEventFilter(this);
    edtPwd->installEventFilter(this);
    connect(btnLogin, &QPushButton::clicked, this, &TFrmUser1::btnLoginClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmUser1::reject);
}

TFrmUser1::~TFrmUser1() = default;

bool TFrmUser1::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the double-click, so the line edit does not also select a word;
    // other events go on to the base class.
    if (event->type() == QEvent::MouseButtonDblClick && (watched == edtUserID || watched == edtPwd)) {
        auto* box = static_cast<QLineEdit*>(watched);
        TouchKeyboard(box == edtPwd ? 1 : 0, box, this);
        return true;
    }
    return TFrmBase::eventFilter(watched, event);
}

void TFrmUser1::btnLoginClick()
{
    if (edtUserID->text().isEmpty()) {
        showInfo(QStringLiteral("请输入操作员编号"));
        return;
    }
    if (edtPwd->text().isEmpty()) {
        showInfo(QStringLiteral("请输入操作员口令"));
        return;
    }
    guarded([&] {
        LoginRules rules;
        rules.adminOnly = true;
        // Only the administrators' group of this catalog; the id is compared exactly.
        if (!loginByPassword(golPub().db(), rules, edtUserID->text(), edtPwd->text()).ok()) {
            showInfo(QStringLiteral("操作员编号\\口令出错，或你不是管理员组！"));
            // Leaves just the lambda: accept() is skipped and the dialog stays open for another
            // try.
            return;
        }
        m_result = true;
        accept();
    });
}

bool confirmAdministrator(QWidget* parent)
{
    TFrmUser1 form(parent);
    form.exec();
    // This is the class's own flag, not the code that exec() returns.
    return form.result();
}

} // namespace core
