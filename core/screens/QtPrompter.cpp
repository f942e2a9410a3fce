#include "core/screens/QtPrompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace core {

namespace {
QString titleOr(const QString& title)
{
    return title.isEmpty() ? QStringLiteral("提示") : title;
}
} // namespace

void QtPrompter::message(Kind kind, const QString& text, const QString& title)
{
    QWidget* parent = QApplication::activeWindow();
    switch (kind) {
    case Kind::Info:
        QMessageBox::information(parent, titleOr(title), text);
        break;
    case Kind::Warning:
        QMessageBox::warning(parent, titleOr(title), text);
        break;
    case Kind::Error:
        QMessageBox::critical(parent, titleOr(title), text);
        break;
    }
}

bool QtPrompter::confirm(const QString& text, const QString& title)
{
    return QMessageBox::question(QApplication::activeWindow(), titleOr(title), text,
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
           == QMessageBox::Ok;
}

bool QtPrompter::input(const QString& prompt, QString* value, bool secret, const QString& title)
{
    bool ok = false;
    const QString v = QInputDialog::getText(QApplication::activeWindow(), titleOr(title), prompt,
                                            secret ? QLineEdit::Password : QLineEdit::Normal,
                                            value ? *value : QString(), &ok);
    if (ok && value)
        *value = v;
    return ok;
}

} // namespace core
