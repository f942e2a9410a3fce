/*
 * Fills the about box from the program's branding and closes it on a key press. The reading runs
 * inside guarded, so an error there is reported and the box still opens with what the layout
 * holds.
 */
#include "core/screens/UAbout.h"

#include "core/logic/Branding.h"
#include "core/logic/Guard.h"
#include "ui_UAbout.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QTextEdit>

namespace core {

TFrmAbout::TFrmAbout(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmAbout>())
{
    // The base form names itself, and setupUi names only an unnamed form.
    setObjectName(QStringLiteral("FrmAbout"));
    ui->setupUi(this);
    m_title = ui->lblTitle;
    m_about = ui->memAbout;
    m_picture = ui->imgAbout;

    // Four points above the system's font, whatever size that is.
    QFont big = m_title->font();
    big.setPointSize(big.pointSize() + 4);
    m_title->setFont(big);

    setWindowTitle(QStringLiteral("关于--") + QGuiApplication::applicationDisplayName());
    guarded([&] {
        const Branding b = readProgramBranding();
        m_title->setText(b.Title);
        m_about->setPlainText(b.About);
        QPixmap img;
        // With no picture, or bytes that do not decode, the label stays as the layout made it.
        if (!b.AboutImg.isEmpty() && img.loadFromData(b.AboutImg))
            m_picture->setPixmap(img);
    });
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
TFrmAbout::~TFrmAbout() = default;

void TFrmAbout::keyPressEvent(QKeyEvent* e)
{
    TFrmBase::keyPressEvent(e);
    // Modifier keys arrive as presses of their own, so closing on them would cut off a combination
    // such as Ctrl+F1.
    if (e->key() != Qt::Key_Shift && e->key() != Qt::Key_Control && e->key() != Qt::Key_Alt
        && e->key() != Qt::Key_Meta)
        accept();
}

} // namespace core
