// The progress of a BackgroundQuery over the widget that waits for its rows: the rows read so far and a "取消" button.
#pragma once
#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;

namespace core {

class BackgroundQuery;

// Shows itself over `over` (centred, the rest of the window stays usable) while the query
// runs and hides when it ends; "取消" cancels the query.
class QueryProgress : public QFrame
{
    Q_OBJECT
public:
    QueryProgress(BackgroundQuery* query, QWidget* over);

    QPushButton* cancelButton() const { return m_cancel; }
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRows(int rows);
    void place();

    QPointer<BackgroundQuery> m_query;
    QLabel* m_label;
    QPushButton* m_cancel;
};

} // namespace core
