// The Qt application behind the window system, when there is a display.
#pragma once

namespace ws::x11 {

// False without a display, and once the connection to it has broken.
bool applicationRunning();

// A connection of its own, held while Qt connects.
class DisplayProbe {
  public:
    DisplayProbe();
    ~DisplayProbe();
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;
    bool reached() const;

  private:
    void* connection_;  // an xcb connection; the X headers stay out of Qt's files
};

// While Qt picks its platform, its complaints stay unprinted: a failed start
// is reported by the program itself.
void setChoosingPlatform(bool choosing);
// From now on a broken X connection ends the run with the runtime's fatal error.
void watchDisplayLoss();
bool displayConnectionLost();
// SIGTERM and SIGINT become close requests to the program's windows.
void watchTerminationSignals();
// Hands everything queued on Qt's X connection to the server.
void flushDisplay();

}  // namespace ws::x11
