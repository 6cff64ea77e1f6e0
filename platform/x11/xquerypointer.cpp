// The cursor position from XQueryPointer on the root window: physical root
// pixels, the space XTest injects in, whatever Qt's scaling.
#include <QAbstractEventDispatcher>
#include <QObject>

#include "platform/x11/input_services.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xquerypointer.h"

namespace ws::x11 {
namespace {

class QueryPointerReading : public CursorReading {
  public:
    bool read(Point* point) override {
        Display* display = pointerDisplay();
        if (display == nullptr) return false;
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned buttons = 0;
        lastPointerAnswer().valid = false;
        if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY,
                           &windowX, &windowY, &buttons)) {
            return false;  // the pointer is on another screen
        }
        lastPointerAnswer() = {true, rootX, rootY, child};
        point->x = rootX;
        point->y = rootY;
        return true;
    }
};

}  // namespace

Display* pointerDisplay() {
    static Display* own = nullptr;
    if (own == nullptr) {
        Display* shared = xDisplay();
        if (shared == nullptr) return nullptr;
        own = XOpenDisplay(DisplayString(shared));
        if (own == nullptr) return shared;
    }
    return own;
}

PointerAnswer& lastPointerAnswer() {
    static PointerAnswer answer;
    return answer;
}

CursorReading* xQueryPointerReading() {
    static QueryPointerReading* reading = nullptr;
    if (reading == nullptr) {
        reading = new QueryPointerReading;
        auto* dispatcher = QAbstractEventDispatcher::instance();
        for (auto signal :
             {&QAbstractEventDispatcher::aboutToBlock, &QAbstractEventDispatcher::awake}) {
            QObject::connect(dispatcher, signal, dispatcher,
                             [] { lastPointerAnswer().valid = false; });
        }
    }
    return reading;
}

}  // namespace ws::x11
