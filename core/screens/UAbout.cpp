#include "core/screens/UAbout.h"

#include "core/logic/Branding.h"
#include "core/logic/Guard.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace core {

TFrmAbout::TFrmAbout(QWidget* parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmAbout"));
    resize(480, 360);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = m_title->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    m_title->setFont(big);
    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pcAbout"));
    auto* page = new QWidget(pages);
    page->setObjectName(QStringLiteral("pgAbout"));
    m_about = new QTextEdit(page);
    m_about->setObjectName(QStringLiteral("memAbout"));
    m_about->setReadOnly(true);
    m_picture = new QLabel(page);
    m_picture->setObjectName(QStringLiteral("imgAbout"));
    m_picture->setAlignment(Qt::AlignCenter);
    auto* inPage = new QVBoxLayout(page);
    inPage->addWidget(m_picture);
    inPage->addWidget(m_about, 1);
    pages->addTab(page, QStringLiteral("联系方式"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(m_title);
    root->addWidget(pages, 1);

    setWindowTitle(QStringLiteral("关于--") + QGuiApplication::applicationDisplayName());
    guarded([&] {
        const Branding b = ReadProgramBranding();
        m_title->setText(b.Title);
        m_about->setPlainText(b.About);
        QPixmap img;
        if (!b.AboutImg.isEmpty() && img.loadFromData(b.AboutImg))
            m_picture->setPixmap(img);
    });
}

void TFrmAbout::keyPressEvent(QKeyEvent* e)
{
    TFrmBase::keyPressEvent(e);
    if (e->key() != Qt::Key_Shift && e->key() != Qt::Key_Control && e->key() != Qt::Key_Alt
        && e->key() != Qt::Key_Meta)
        accept();
}

} // namespace core
