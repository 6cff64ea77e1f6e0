#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/x11/window_manager.h"
#include "platform/x11/x11_connection.h"

namespace ws::x11 {
namespace {

xcb_atom_t internAtom(const char* name) {
    xcb_connection_t* connection = xConnection();
    if (connection == nullptr) return XCB_ATOM_NONE;
    auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

xcb_atom_t frameExtentsAtom() {
    static xcb_atom_t atom = internAtom("_NET_FRAME_EXTENTS");
    return atom;
}

std::optional<xcb_window_t> readWindowProperty(xcb_window_t window, xcb_atom_t property) {
    xcb_connection_t* connection = xConnection();
    auto cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (reply == nullptr) return std::nullopt;
    std::optional<xcb_window_t> value;
    if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        value = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return value;
}

class FrameExtentsFilter : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (notify->atom == frameExtentsAtom()) onFrameExtentsChanged(notify->window);
        return false;
    }
};

}  // namespace

bool windowManagerRunning() {
    if (xConnection() == nullptr) return false;
    // A running manager names its check window on the root and on the window itself.
    static const xcb_atom_t check = internAtom("_NET_SUPPORTING_WM_CHECK");
    std::optional<xcb_window_t> child = readWindowProperty(xRootWindow(), check);
    if (!child || *child == 0) return false;
    std::optional<xcb_window_t> self = readWindowProperty(*child, check);
    return self && *self == *child;
}

void requestFrameExtents(WId window) {
    xcb_connection_t* connection = xConnection();
    if (connection == nullptr) return;
    static const xcb_atom_t request = internAtom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window);
    message.type = request;
    xcb_send_event(connection, 0, xRootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

std::optional<QMargins> readFrameExtents(WId window) {
    xcb_connection_t* connection = xConnection();
    if (connection == nullptr) return std::nullopt;
    auto cookie = xcb_get_property(connection, 0, static_cast<xcb_window_t>(window),
                                   frameExtentsAtom(), XCB_ATOM_CARDINAL, 0, 4);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (reply == nullptr) return std::nullopt;
    std::optional<QMargins> frame;
    if (reply->format == 32 && xcb_get_property_value_length(reply) >= 16) {
        // left, right, top, bottom
        const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        frame = QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]),
                         static_cast<int>(value[1]), static_cast<int>(value[3]));
    }
    std::free(reply);
    return frame;
}

std::optional<QMargins> waitForFrameExtents(WId window, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (auto frame = readFrameExtents(window)) return frame;
        if (clock.elapsed() >= milliseconds) return std::nullopt;
        QThread::msleep(2);
    }
}

void holdNativeGeometry(WId window, const QRect& device) {
    xcb_connection_t* connection = xConnection();
    if (connection == nullptr || !device.isValid()) return;
    const auto id = static_cast<xcb_window_t>(window);
    // WM_SIZE_HINTS (ICCCM 4.1.2.3): 18 CARD32s, flags first; the old place
    // and size at 1 to 4, minimum size at 5 and 6, maximum at 7 and 8. Qt's
    // resize increment, one logical pixel in device pixels (2 at 1.5 as at
    // 2), would have the window manager round the size down to it; its other
    // hints (gravity) are kept.
    constexpr uint32_t kMinSize = 16, kMaxSize = 32, kResizeIncrement = 64;
    uint32_t hints[18] = {};
    auto cookie = xcb_get_property(connection, 0, id, XCB_ATOM_WM_NORMAL_HINTS,
                                   XCB_ATOM_WM_SIZE_HINTS, 0, 18);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32) {
            const int length =
                std::min(xcb_get_property_value_length(reply), static_cast<int>(sizeof hints));
            std::memcpy(hints, xcb_get_property_value(reply), static_cast<std::size_t>(length));
        }
        std::free(reply);
    }
    hints[0] = (hints[0] | kMinSize | kMaxSize) & ~kResizeIncrement;
    hints[1] = static_cast<uint32_t>(device.x());
    hints[2] = static_cast<uint32_t>(device.y());
    hints[3] = hints[5] = hints[7] = static_cast<uint32_t>(device.width());
    hints[4] = hints[6] = hints[8] = static_cast<uint32_t>(device.height());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    const uint32_t geometry[] = {
        static_cast<uint32_t>(device.x()), static_cast<uint32_t>(device.y()),
        static_cast<uint32_t>(device.width()), static_cast<uint32_t>(device.height())};
    xcb_configure_window(connection, id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
    xcb_flush(connection);
}

void watchFrameExtents() {
    static FrameExtentsFilter filter;
    QCoreApplication::instance()->installNativeEventFilter(&filter);
}

}  // namespace ws::x11
