#include "core/screens/UCDate.h"

#include "core/logic/ListServices.h"
#include "platform/logic/ProgramFolder.h"

#include <QCalendarWidget>
#include <QFile>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace core {

TFrmCDate::TFrmCDate(QWidget* parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmCDate"));
    setWindowTitle(QStringLiteral("万年历"));
    resize(800, 600);

    QString html;
    QFile file(platform::programPath(QStringLiteral("calendar.mht")));
    if (file.open(QIODevice::ReadOnly))
        html = htmlOfWebArchive(file.readAll());

    auto* root = new QVBoxLayout(this);
    if (!html.isEmpty()) {
        m_browser = new QTextBrowser(this);
        m_browser->setObjectName(QStringLiteral("wbCalendar"));
        m_browser->setOpenLinks(false);
        m_browser->setHtml(html);
        root->addWidget(m_browser, 1);
    } else {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("calMonth"));
        m_calendar->setGridVisible(true);
        root->addWidget(m_calendar, 1);
    }
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("sbtClose"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &TFrmCDate::sbtCloseClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    root->addLayout(buttons);
}

void TFrmCDate::FormShow()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showMaximized();
}

void TFrmCDate::sbtCloseClick()
{
    close();
    done(QDialog::Rejected);
}

} // namespace core
