#pragma once
// A serial line on termios: opened exclusively, raw 8N1 at one of the standard rates,
// with read time-outs kept through poll. Only a terminal device is opened.
#include <string>

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // 1 when the device is open and configured, 0 on failure (nothing stays open then).
    // Only 8 data bits, no parity (0) and one stop bit are supported; an unsupported baud
    // rate fails. A second opener of the same device fails while this one holds it.
    int Open(const std::string& device, int baudRate, int dataBits = 8, int parity = 0, int stopBits = 1);
    // Reads at most n bytes: returns once n arrived or when the read's total time-out
    // (10 ms a requested byte plus 100 ms) has passed; 0 when nothing arrived, -1 when the
    // device failed or went away (the caller closes it).
    int Read(char* buffer, int n);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // The termios speed constant of a rate, or 0 when the rate is not supported.
    static unsigned SpeedOf(int baudRate);

private:
    int fd_ = -1;
};
