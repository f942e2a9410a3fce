// The customer displays that are driven through their makers' drivers: the calls the programs make, and the drivers behind them.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

// The calls of the VFD210C display's driver. Texts are GBK bytes.
class Vfd210Driver
{
public:
    virtual ~Vfd210Driver() = default;
    virtual bool com_init(int port, int baud) = 0;
    virtual void clear_vfd() = 0;
    virtual void display_num1(const QByteArray& text) = 0;   // the upper line
    virtual void display_num2(const QByteArray& text) = 0;   // the lower line
};

// The calls of the LCD displays' driver. Texts are GBK bytes.
class LcdVfdDriver
{
public:
    virtual ~LcdVfdDriver() = default;
    virtual bool OpenPort(int port, int baud) = 0;
    virtual bool CLSALL() = 0;
    virtual void SetCursorPosition(int first, int second) = 0;
    virtual void SendData(const QByteArray& text, int length) = 0;
    virtual void ClosePort() = 0;
};

// No driver ships for these displays on this platform: the absent drivers open no port,
// so a station set to such a display is told that its port does not open.
class AbsentVfd210Driver : public Vfd210Driver
{
public:
    bool com_init(int, int) override { return false; }
    void clear_vfd() override {}
    void display_num1(const QByteArray&) override {}
    void display_num2(const QByteArray&) override {}
};

class AbsentLcdVfdDriver : public LcdVfdDriver
{
public:
    bool OpenPort(int, int) override { return false; }
    bool CLSALL() override { return false; }
    void SetCursorPosition(int, int) override {}
    void SendData(const QByteArray&, int) override {}
    void ClosePort() override {}
};

// Drivers that record every call as a line ("com_init 2 9600", "display_num1 <text>"),
// with texts decoded from GBK, and answer the calls that return as set.
class RecordingVfd210Driver : public Vfd210Driver
{
public:
    QStringList calls;
    bool opens = true;

    bool com_init(int port, int baud) override;
    void clear_vfd() override;
    void display_num1(const QByteArray& text) override;
    void display_num2(const QByteArray& text) override;
};

class RecordingLcdVfdDriver : public LcdVfdDriver
{
public:
    QStringList calls;
    bool opens = true;
    bool clears = true;

    bool OpenPort(int port, int baud) override;
    bool CLSALL() override;
    void SetCursorPosition(int first, int second) override;
    void SendData(const QByteArray& text, int length) override;
    void ClosePort() override;
};

// The workstation's drivers: the absent ones unless a program or a test installed others.
struct DisplayDrivers
{
    std::shared_ptr<Vfd210Driver> vfd210;
    std::shared_ptr<LcdVfdDriver> lcdVfd;
};
DisplayDrivers displayDrivers();
// Installs drivers (a missing one stays absent) and answers the ones they replace.
DisplayDrivers installDisplayDrivers(DisplayDrivers drivers);

} // namespace platform
