// The customer display of a front-desk station: the models each program knows, one class per protocol, and the display of one checkout screen.
#pragma once
#include "platform/logic/DisplayDrivers.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace frontdesk {

// How a model is driven.
enum class DisplayProtocol {
    None,           // no display
    DirectWrite,    // escape sequences written to the port, a prefix once per screen
    IndicatorLine,  // escape sequences on a line opened once and kept open, with indicators
    ResetClear,     // each show resets and clears the display
    DataPort,       // the port tested first, then the amount and its indicator
    Vfd210,         // the VFD210C driver
    LcdVfd,         // the LCD displays' driver
};

// A row of a program's model table; the code is what the station settings keep.
struct DisplayModel
{
    QString code;
    QString name;                 // as the settings list shows it
    DisplayProtocol protocol = DisplayProtocol::None;
    qint32 baud = 9600;           // the line speed of the port
    QByteArray prefix;            // sent once per screen before the first amount (DirectWrite)
};

// The models of one program: its listed codes and the row an unlisted code gets. An empty
// code is no display.
struct DisplayModels
{
    QList<DisplayModel> listed;
    DisplayModel other;
    const DisplayModel& of(const QString& code) const;
};
// Mesaro's codes "0" to "7".
const DisplayModels& mesaroDisplayModels();

// What one show puts on the display.
struct DisplayStep
{
    QString label;                // "合计:", "小计:", "实收:", "找赎:", "单价:" or another
    QString amount;               // the text the screen shows, "125.5"
    QString price, name;          // the line just ordered, for models with a line of their own
};

// What a display keeps for its checkout screen.
struct DisplayState
{
    QString portName;             // "COM1" .. "COM4", or empty
    bool initialised = false;     // the direct-write models' prefix and reset went out
};

// One protocol's opening, showing and closing. Messages end the step by throwing:
// core::UserError for the plain box, DeviceNotice for the front desk's own box, core::Error
// for an output error that belongs to the error handler.
class DisplayModelDriver
{
public:
    virtual ~DisplayModelDriver() = default;
    virtual void open(DisplayState& state) = 0;
    virtual void show(DisplayState& state, const DisplayStep& step) = 0;
    virtual void close(DisplayState&) {}
};

// The protocol object of a model row, on the drivers given.
std::unique_ptr<DisplayModelDriver> makeModelDriver(const DisplayModel& model, const platform::DisplayDrivers& drivers);
// How a program makes the protocol object of its models (makeModelDriver unless it has
// models of its own).
using DisplayDriverFactory =
    std::function<std::unique_ptr<DisplayModelDriver>(const DisplayModel&, const platform::DisplayDrivers&)>;

// What the programs' own models share with these: the opening of a model written to its
// port (COM1 when none is named; "无法打开串口", "初始串口失败！"), one write to the port
// named at the opening (an output error when it fails), and the lamp a label lights.
void openDirectDisplay(const DisplayState& state, qint32 baud);
void writeDirectDisplay(const DisplayState& state, qint32 baud, const QByteArray& bytes);
QByteArray displayLamp(const QString& label, bool subtotalLit);

// The two driver models; a program whose displays show other lines overrides show().
class Vfd210Display : public DisplayModelDriver
{
public:
    Vfd210Display(const DisplayModel& m, std::shared_ptr<platform::Vfd210Driver> d);
    void open(DisplayState& state) override;
    void show(DisplayState& state, const DisplayStep& step) override;

protected:
    DisplayModel m_model;
    std::shared_ptr<platform::Vfd210Driver> m_driver;
};

class LcdVfdDisplay : public DisplayModelDriver
{
public:
    LcdVfdDisplay(const DisplayModel& m, std::shared_ptr<platform::LcdVfdDriver> d);
    void open(DisplayState& state) override;
    void show(DisplayState& state, const DisplayStep& step) override;
    void close(DisplayState&) override;

protected:
    void clearAll();                        // "清屏不成功！" when the driver refuses
    void send(int first, int second, const QByteArray& bytes);

    DisplayModel m_model;
    std::shared_ptr<platform::LcdVfdDriver> m_driver;
};

// The display of one checkout screen: opened when the screen shows, written while it is
// open, closed when it closes. Every operation reads the model code again, so a code of
// "0" or none touches no port. Texts go out as GBK bytes.
class StationDisplay
{
public:
    StationDisplay(const DisplayModels& models, std::function<QString()> modelCode,
                    platform::DisplayDrivers drivers = platform::displayDrivers(),
                    DisplayDriverFactory factory = makeModelDriver);
    ~StationDisplay();

    void InitCustomerDisplay(const QString& portName);
    void ShowOnCustomerDisplay(const QString& label, const QString& amount);
    void show(const DisplayStep& step);
    // The closing of the checkout screen (its FormClose).
    void FormClose();

    const DisplayState& state() const { return m_state; }

private:
    DisplayModelDriver* driver();

    const DisplayModels& m_models;
    std::function<QString()> m_modelCode;
    platform::DisplayDrivers m_drivers;
    DisplayDriverFactory m_factory;
    DisplayState m_state;
    QString m_code;
    std::unique_ptr<DisplayModelDriver> m_driver;
};

// Byte sequences of the displays written directly.
namespace displayBytes {
QByteArray reset();                              // ESC "@"
QByteArray clear();                              // FF
QByteArray amount(const QString& text);          // ESC "QA", the text, CR
}

} // namespace frontdesk
