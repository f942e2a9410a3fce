// Skins as Qt style sheets, one per skin number, applied to every screen of the program.
#pragma once
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace core {

// Skins are Qt style sheets: "skins/skin1.qss" to "skin5.qss" of the program folder. The one
// in use applies to every screen of the program.
QString skinFile(int skinNo);
// Applies a style sheet file to the whole program; false (and nothing changed) when it
// cannot be read.
bool applySkinFile(const QString& path);
// The stored skin of the options (1 to 5; anything else is skin 1).
bool applySkin(int skinNo);

// "更换皮肤": chooses a skin file that every screen shows for the rest of the run.
// objectNames: edtFile, btnFile, btnOK ("确定"), btnClose ("关闭").
class TFrmBaseSkin : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmBaseSkin(QWidget* parent = nullptr);

    QLineEdit* edtFile;
    QToolButton* btnFile;
    QPushButton* btnOK;
    QPushButton* btnClose;

public slots:
    void btnFileClick();
    void btnOKClick();
};

} // namespace core
