#include "core/screens/UBase.h"

#include "core/logic/Services.h"
#include "core/screens/ApplyLanguage.h"
#include "core/screens/FunctionRegistry.h"
#include "core/screens/GolPub.h"
#include "platform/logic/ProgramFolder.h"

#include <QAbstractItemView>
#include <QAction>
#include <QKeyEvent>

namespace core {

TFrmBase::TFrmBase(QWidget* parent)
    : QDialog(parent), m_backOfficeKeys(services().program == ProgramKind::Corvane)
{
    setObjectName(QStringLiteral("FrmBase"));
    // The key actions stay unnamed: captions are given to named controls, and these two
    // are no menu items an operator could retitle.
    F1 = new QAction(QStringLiteral("F1"), this);
    F1->setShortcut(QKeySequence(Qt::Key_F1));
    CtrlF1 = new QAction(QStringLiteral("CtrlF1"), this);
    CtrlF1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
    // A child window lives inside the main window: its keys must not fire for its siblings.
    // The front desks' touch screens have no help file, no caption editor and no keyboard
    // to walk fields with: their screens take no keys of the base.
    for (QAction* a : {F1, CtrlF1}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        a->setEnabled(m_backOfficeKeys);
        if (m_backOfficeKeys)
            addAction(a);
    }
    connect(F1, &QAction::triggered, this, &TFrmBase::F1Execute);
    connect(CtrlF1, &QAction::triggered, this, &TFrmBase::CtrlF1Execute);
}

void TFrmBase::F1Execute()
{
    shellOpen({ShellTarget::Kind::Document, platform::programPath(QStringLiteral("hlp.chm"))});
}

void TFrmBase::CtrlF1Execute()
{
    const bool admin = hasGolPub() && golPub().currentOperator.isAdmin();
    const bool init = hasGolPub() && golPub().isInit;
    core::CtrlF1Execute(this, admin, init);
}

void TFrmBase::FormKeyDown(QKeyEvent* e)
{
    QWidget* from = focusWidget();
    for (QWidget* w = from; w && w != this; w = w->parentWidget()) {
        // A grid and the editor open in one of its cells keep Enter for themselves.
        if (qobject_cast<QAbstractItemView*>(w))
            return;
    }
    focusNextChild();
    e->accept();
}

void TFrmBase::keyPressEvent(QKeyEvent* e)
{
    const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter && m_backOfficeKeys) {
        e->ignore();
        FormKeyDown(e);
        return;
    }
    // Escape rejects a modal screen as any dialog does; a child window stays open.
    if (e->key() == Qt::Key_Escape && !isModal()) {
        QWidget::keyPressEvent(e);
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFrmBase::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFrmBase::done(int r)
{
    QDialog::done(r);
    emit closed();
}

} // namespace core
