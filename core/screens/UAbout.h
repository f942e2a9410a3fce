// The about box "关于": the branding's title, its text and its picture.
#pragma once
#include "core/screens/UBase.h"

class QLabel;
class QTextEdit;

namespace core {

// Any key closes it (after the base form's keys).
// objectNames: lblTitle, pgAbout (tab "联系方式"), memAbout, imgAbout.
class TFrmAbout : public TFrmBase
{
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QTextEdit* aboutText() const { return m_about; }
    QLabel* picture() const { return m_picture; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLabel* m_title;
    QTextEdit* m_about;
    QLabel* m_picture;
};

} // namespace core
