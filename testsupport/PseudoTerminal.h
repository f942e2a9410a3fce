// A pseudo-terminal pair standing for a serial port: the code under test opens its device, the test reads the other end.
#pragma once
#include <QByteArray>
#include <QString>

namespace testsupport {

class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool isOpen() const { return m_master >= 0; }
    // The device the code under test opens as its port ("/dev/pts/N").
    QString device() const { return m_device; }
    // Everything written to the port since the last call, once nothing more arrives for
    // `quietMs`.
    QByteArray readAll(int quietMs = 150);
    // The line speed the port is set to (2400, 9600, ...); 0 when it cannot be read.
    int speed() const;
    // Writes the bytes as the device would send them to the code under test.
    bool write(const QByteArray& bytes);

private:
    int m_master = -1;
    int m_slave = -1;      // held open, so the pair lives between the port's openings
    QString m_device;
};

} // namespace testsupport
