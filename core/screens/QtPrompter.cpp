/*
 * Asks the operator through modal Qt dialogs on the active window and returns the answers to the
 * caller. The input, file and colour methods use the pointed-to value both as the starting value
 * and as the result, and write it only on acceptance, so a cancel leaves the caller's value as it
 * was. askColor goes through the installed prompter, so whichever prompter a program installs also
 * answers it.
 */
#include "core/screens/QtPrompter.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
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
    // Cancel is the default button, so Enter pressed without thought does not confirm; closing the
    // box also counts as Cancel.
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
    // An accepted empty text still answers true and overwrites the value; with a null pointer only
    // the acceptance is reported.
    if (ok && value)
        *value = v;
    return ok;
}

bool QtPrompter::chooseFile(FileMode mode, QString* file, const QString& filter, const QString& title)
{
    QWidget* parent = QApplication::activeWindow();
    const QString start = file ? *file : QString();
    const QString chosen = mode == FileMode::Save
        ? QFileDialog::getSaveFileName(parent, title, start, filter)
        : QFileDialog::getOpenFileName(parent, title, start, filter);
    // The file dialogs report a cancel as an empty path.
    if (chosen.isEmpty())
        return false;
    if (file)
        *file = chosen;
    return true;
}

bool QtPrompter::chooseColor(quint32* rgb, const QString& title)
{
    // QColor ignores the alpha byte of a QRgb, so a plain 0xRRGGBB value gives an opaque colour.
    const QColor start = rgb ? QColor(QRgb(*rgb)) : QColor(Qt::white);
    const QColor chosen = QColorDialog::getColor(start, QApplication::activeWindow(),
                                                 title.isEmpty() ? QStringLiteral("选择颜色") : title);
    if (!chosen.isValid())
        return false;
    // rgb() carries alpha in its top byte; the mask drops it, so opaque red 0xFFFF0000 is stored
    // as 0xFF0000.
    if (rgb)
        *rgb = chosen.rgb() & 0xFFFFFFu;
    return true;
}

QColor askColor(const QColor& current, const QString& title)
{
    // An invalid colour starts the choice from white.
    quint32 rgb = current.isValid() ? (current.rgb() & 0xFFFFFFu) : 0xFFFFFFu;
    if (!prompter().chooseColor(&rgb, title))
        return QColor();
    return QColor(QRgb(rgb));
}

} // namespace core
