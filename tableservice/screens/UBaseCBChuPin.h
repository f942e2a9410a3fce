// "吧厨出品": the kitchen's and bar's wall screen of lines waiting to be put out.
#pragma once
#include "core/screens/UBase.h"

class QTimer;

namespace core {
class DataGrid;
}

namespace tableservice {

// Reloads every CBRefreshTime seconds (0: never). "已出品" shows the lines put out here
// since the waiting list was last read.
class TFrmBaseCBChuPin : public core::TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmBaseCBChuPin(QWidget* parent = nullptr);

    enum class Shown { Waiting, PutOut };
    core::DataGrid* grid() const { return m_grid; }
    QTimer* timer() const { return m_timer; }
    Shown shown() const { return m_shown; }
    void reload();
    void putOut();

protected:
    void FormShow() override;
    void showEvent(QShowEvent* e) override;

private:
    void startTimer();
    void move(int step);

    core::DataGrid* m_grid = nullptr;
    QTimer* m_timer = nullptr;
    Shown m_shown = Shown::Waiting;
    QList<qint64> m_putOut;
};

} // namespace tableservice
