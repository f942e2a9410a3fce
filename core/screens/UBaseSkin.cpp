/*
 * Loads Qt style sheets and sets them for the whole application, either by skin number from the
 * program folder or from a file chosen in the dialog. Both routes end in applySkinFile. The dialog
 * stores nothing, so its choice holds until another sheet is applied or the program ends.
 */
#include "core/screens/UBaseSkin.h"

#include "core/logic/Prompter.h"
#include "platform/logic/ProgramFolder.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace core {

// A number outside 1 to 5 falls back to 1, so 0 and 9 both give skins/skin1.qss. Only the path is
// built; whether the file exists shows when it is opened.
QString skinFile(int skinNo)
{
    if (skinNo < 1 || skinNo > 5)
        skinNo = 1;
    return platform::programPath(QStringLiteral("skins/skin%1.qss").arg(skinNo));
}

// The file is opened before the sheet is touched, so a failure keeps the present look. The new
// sheet replaces the old one rather than adding to it, and an empty file therefore removes the
// styling.
bool applySkinFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    qApp->setStyleSheet(QString::fromUtf8(f.readAll()));
    return true;
}

bool applySkin(int skinNo)
{
    return applySkinFile(skinFile(skinNo));
}

TFrmBaseSkin::TFrmBaseSkin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBaseSkin"));
    setWindowTitle(QStringLiteral("更换皮肤"));

    auto* label = new QLabel(QStringLiteral("选择皮肤文件"), this);
    label->setObjectName(QStringLiteral("lblFile"));
    edtFile = new QLineEdit(this);
    edtFile->setObjectName(QStringLiteral("edtFile"));
    btnFile = new QToolButton(this);
    btnFile->setObjectName(QStringLiteral("btnFile"));
    btnFile->setText(QStringLiteral("..."));
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(label);
    fileRow->addWidget(edtFile, 1);
    fileRow->addWidget(btnFile);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addLayout(buttons);
    resize(420, 110);

    connect(btnFile, &QToolButton::clicked, this, &TFrmBaseSkin::btnFileClick);
    connect(btnOK, &QPushButton::clicked, this, &TFrmBaseSkin::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmBaseSkin::btnFileClick()
{
    const QString file = askFile(Prompter::FileMode::Open, platform::programPath(QStringLiteral("skins")),
                                 QStringLiteral("皮肤文件 (*.qss)"), QStringLiteral("选择皮肤文件"));
    // A cancelled choice comes back empty and keeps the path already typed.
    if (!file.isEmpty())
        edtFile->setText(file);
}

void TFrmBaseSkin::btnOKClick()
{
    const QString file = edtFile->text().trimmed();
    if (file.isEmpty())
        return;
    // An unreadable file leaves the dialog open with its path, so the user can correct it.
    if (!applySkinFile(file)) {
        showWarning(QStringLiteral("皮肤文件无法读取：%1").arg(file));
        return;
    }
    accept();
}

} // namespace core
