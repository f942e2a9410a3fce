// The about box "关于": the branding's title, its text and its picture (layout in UAbout.ui).
#pragma once
#include "core/screens/UBase.h"

#include <memory>

class QLabel;
class QTextEdit;

namespace Ui {
class TFrmAbout;
}

namespace core {

// Any key closes it (after the base form's keys).
// objectNames: lblTitle, pgAbout (tab "联系方式"), memAbout, imgAbout.
class TFrmAbout : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget* parent = nullptr);
    ~TFrmAbout() override;

    QLabel* titleLabel() const { return m_title; }
    QTextEdit* aboutText() const { return m_about; }
    QLabel* picture() const { return m_picture; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::unique_ptr<Ui::TFrmAbout> ui;
    QLabel* m_title;
    QTextEdit* m_about;
    QLabel* m_picture;
};

} // namespace core
