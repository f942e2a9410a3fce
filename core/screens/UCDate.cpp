#include "core/screens/UCDate.h"

#include "core/logic/ListServices.h"
#include "platform/logic/ProgramFolder.h"
#include "ui_UCDate.h"

#include <QCalendarWidget>
#include <QFile>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTextBrowser>

namespace core {

TFrmCDate::TFrmCDate(QWidget* parent) : TFrmBase(parent), ui(std::make_unique<Ui::TFrmCDate>())
{
    // The base form names itself, and setupUi names only an unnamed form.
    setObjectName(QStringLiteral("FrmCDate"));
    ui->setupUi(this);

    QString html;
    QFile file(platform::programPath(QStringLiteral("calendar.mht")));
    if (file.open(QIODevice::ReadOnly))
        html = htmlOfWebArchive(file.readAll());

    // The form holds both pages; only the one in use is kept.
    if (!html.isEmpty()) {
        m_browser = ui->wbCalendar;
        m_browser->setHtml(html);
        delete ui->calMonth;
        ui->calMonth = nullptr;
    } else {
        m_calendar = ui->calMonth;
        delete ui->wbCalendar;
        ui->wbCalendar = nullptr;
    }
    connect(ui->sbtClose, &QPushButton::clicked, this, &TFrmCDate::sbtCloseClick);
}

TFrmCDate::~TFrmCDate() = default;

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
