// "地哩传菜": the dish runners' board of bills with dishes still to serve.
#pragma once
#include "core/screens/UBase.h"
#include "tableservice/logic/KitchenFlow.h"

class QTimer;

namespace core {
class DataGrid;
}

namespace tableservice {

// Reloads the unfinished list every DLRefreshTime seconds (0: never). Serving a bill opens
// the serving dialog; afterwards a bill with nothing left to serve sets its table served.
class TFrmBaseDLChuanCai : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseDLChuanCai(QWidget* parent = nullptr);

    core::DataGrid* grid() const { return m_grid; }
    QTimer* timer() const { return m_timer; }
    RunnerList shown() const { return m_shown; }
    void reload();
    void serveCurrent();

protected:
    void FormShow() override;
    void showEvent(QShowEvent* e) override;

private:
    void startTimer();
    void showList(RunnerList which);
    void move(int step);

    core::DataGrid* m_grid = nullptr;
    QTimer* m_timer = nullptr;
    RunnerList m_shown = RunnerList::Unfinished;
};

} // namespace tableservice
