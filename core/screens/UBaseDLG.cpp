/*
 * Builds a modal message box that serves both for notices and for yes-or-no questions, and the
 * prompter that uses it. DlgPrompter calls the static run, which sets up a box on the stack,
 * blocks in exec and returns the box's m_answer. That flag, not the result of exec, carries the
 * reply: it is reset on showing and set by btnOKClick alone, so every other way of closing counts
 * as no.
 */
#include "core/screens/UBaseDLG.h"

#include "core/logic/Messages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace core {

TFrmBaseDLG::TFrmBaseDLG(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBaseDLG"));
    setWindowTitle(messageBoxTitle());
    setMinimumWidth(320);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("imgIcon"));
    m_icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("lblMsg"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    // Plain text shows a message containing angle brackets as written; by default a QLabel would
    // render text that looks like HTML.
    m_text->setTextFormat(Qt::PlainText);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_exit = new QPushButton(QStringLiteral("退出"), this);
    m_exit->setObjectName(QStringLiteral("btnExit"));
    // Enter moves between the controls here as on the other screens; only a click, Space
    // or the mouse answers the box.
    for (QPushButton* b : {m_ok, m_exit}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // click one.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->installEventFilter(this);
    }
    connect(m_ok, &QPushButton::clicked, this, &TFrmBaseDLG::btnOKClick);
    connect(m_exit, &QPushButton::clicked, this, &TFrmBaseDLG::btnExitClick);

    auto* body = new QHBoxLayout;
    body->addWidget(m_icon);
    body->addWidget(m_text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_exit);
    buttons->addStretch();
    auto* root = new QVBoxLayout(this);
    root->addLayout(body, 1);
    root->addLayout(buttons);

    // Without further calls the box is a notice: information picture and only the exit button.
    setKind(Prompter::Kind::Info);
    setAsk(false);
}

void TFrmBaseDLG::setMessage(const QString& text)
{
    m_text->setText(text);
}

QString TFrmBaseDLG::message() const
{
    return m_text->text();
}

void TFrmBaseDLG::setAsk(bool ask)
{
    m_ok->setVisible(ask);
}

void TFrmBaseDLG::setKind(Prompter::Kind kind)
{
    // Info and any kind not named below keep the information picture.
    QStyle::StandardPixmap which = QStyle::SP_MessageBoxInformation;
    if (kind == Prompter::Kind::Warning)
        which = QStyle::SP_MessageBoxWarning;
    else if (kind == Prompter::Kind::Error)
        which = QStyle::SP_MessageBoxCritical;
    m_icon->setPixmap(style()->standardIcon(which).pixmap(48, 48));
}

void TFrmBaseDLG::btnOKClick()
{
    // Set before accept(), which ends the exec that run is waiting in.
    m_answer = true;
    accept();
}

void TFrmBaseDLG::btnExitClick()
{
    reject();
}

void TFrmBaseDLG::showEvent(QShowEvent* event)
{
    // Cleared on each showing, so a box shown again does not keep an earlier yes. The focus then
    // goes to the OK button for a question and to the exit button for a notice, where OK is
    // hidden.
    m_answer = false;
    QDialog::showEvent(event);
    (m_ok->isVisible() ? m_ok : m_exit)->setFocus();
}

void TFrmBaseDLG::keyPressEvent(QKeyEvent* event)
{
    // Handles keys that reach the dialog itself; those pressed on a focused button are caught
    // earlier in eventFilter.
    if (m_closeOnAnyKey) {
        reject();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TFrmBaseDLG::eventFilter(QObject* watched, QEvent* event)
{
    // A focused button would take Space or Enter itself; Quillet's box closes on any key
    // before the button sees it.
    if (m_closeOnAnyKey && event->type() == QEvent::KeyPress) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TFrmBaseDLG::run(const QString& text, bool ask, QWidget* parent, Prompter::Kind kind,
                      const QString& title, bool closeOnAnyKey)
{
    // Without a given parent the box belongs to the active window, so it opens over the screen in
    // use.
    TFrmBaseDLG dlg(parent ? parent : QApplication::activeWindow());
    // An empty title keeps the default one set by the constructor.
    if (!title.isEmpty())
        dlg.setWindowTitle(title);
    dlg.setMessage(text);
    dlg.setAsk(ask);
    dlg.setKind(kind);
    dlg.setCloseOnAnyKey(closeOnAnyKey);
    dlg.exec();
    return dlg.answer();
}

void DlgPrompter::message(Kind kind, const QString& text, const QString& title)
{
    // A notice has no question to answer, so the result is dropped.
    TFrmBaseDLG::run(text, false, nullptr, kind, title, m_closeOnAnyKey);
}

bool DlgPrompter::confirm(const QString& text, const QString& title)
{
    return TFrmBaseDLG::run(text, true, nullptr, Kind::Info, title, m_closeOnAnyKey);
}

} // namespace core
