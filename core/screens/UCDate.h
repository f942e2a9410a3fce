// The calendar page "万年历": the program folder's "calendar.mht", or a month calendar where that file is missing (layout in UCDate.ui).
#pragma once
#include "core/screens/UBase.h"

#include <memory>

class QCalendarWidget;
class QTextBrowser;

namespace Ui {
class TFrmCDate;
}

namespace core {

// A child window of the main window, maximised when shown there. The web archive's page
// shows in a text browser; without the file (or without a page in it) a month calendar
// stands in for the browser's error page.
// objectNames: wbCalendar or calMonth, sbtClose.
class TFrmCDate : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmCDate(QWidget* parent = nullptr);
    ~TFrmCDate() override;

    QTextBrowser* browser() const { return m_browser; }
    QCalendarWidget* calendar() const { return m_calendar; }

public slots:
    void sbtCloseClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TFrmCDate> ui;
    QTextBrowser* m_browser = nullptr;
    QCalendarWidget* m_calendar = nullptr;
};

} // namespace core
