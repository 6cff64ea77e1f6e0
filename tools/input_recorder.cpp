// input-recorder: logs the X server's input stream as every client sees it
// (RECORD extension), with server times, so that a test can line up injected
// clicks with the keys that started and stopped them:
//   recording                                   (the context is live)
//   key-press|key-release <keysym> <server time ms>
//   button-press|button-release <button> <x_root> <y_root> <server time ms>
//   motion <x_root> <y_root> <server time ms>   (only with --motion)
// Usage: input-recorder [--motion] [--out FILE]
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Recorder {
    Display* control = nullptr;  // look-ups; the data connection is busy with replies
    std::FILE* log = stdout;
    bool withMotion = false;
};

void onRecordedData(XPointer closure, XRecordInterceptData* data) {
    auto* recorder = reinterpret_cast<Recorder*>(closure);
    if (data->category == XRecordStartOfData) {
        std::fprintf(recorder->log, "recording\n");
        std::fflush(recorder->log);
    } else if (data->category == XRecordFromServer && data->data_len >= 8) {
        const xEvent* event = reinterpret_cast<const xEvent*>(data->data);
        int type = event->u.u.type & 0x7f;
        unsigned long time = event->u.keyButtonPointer.time;
        int x = event->u.keyButtonPointer.rootX;
        int y = event->u.keyButtonPointer.rootY;
        unsigned int detail = event->u.u.detail;
        switch (type) {
            case KeyPress:
            case KeyRelease: {
                KeySym keysym =
                    XkbKeycodeToKeysym(recorder->control, static_cast<KeyCode>(detail), 0, 0);
                const char* name = XKeysymToString(keysym);
                std::fprintf(recorder->log, "%s %s %lu\n",
                             type == KeyPress ? "key-press" : "key-release",
                             name ? name : "NoSymbol", time);
                break;
            }
            case ButtonPress:
            case ButtonRelease:
                std::fprintf(recorder->log, "%s %u %d %d %lu\n",
                             type == ButtonPress ? "button-press" : "button-release", detail, x, y,
                             time);
                break;
            case MotionNotify:
                if (recorder->withMotion)
                    std::fprintf(recorder->log, "motion %d %d %lu\n", x, y, time);
                break;
            default:
                break;
        }
        std::fflush(recorder->log);
    }
    XRecordFreeData(data);
}

}  // namespace

int main(int argc, char** argv) {
    Recorder recorder;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--motion") {
            recorder.withMotion = true;
        } else if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::fprintf(stderr, "usage: input-recorder [--motion] [--out FILE]\n");
            return 2;
        }
    }
    if (out && !(recorder.log = std::fopen(out, "w"))) {
        std::perror(out);
        return 2;
    }
    recorder.control = XOpenDisplay(nullptr);
    Display* data = XOpenDisplay(nullptr);
    if (!recorder.control || !data) {
        std::fprintf(stderr, "input-recorder: cannot open display\n");
        return 2;
    }
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(recorder.control, &major, &minor)) {
        std::fprintf(stderr, "input-recorder: the X server has no RECORD extension\n");
        return 2;
    }
    XRecordRange* range = XRecordAllocRange();
    range->device_events.first = KeyPress;
    range->device_events.last = MotionNotify;
    XRecordClientSpec clients = XRecordAllClients;
    XRecordContext context = XRecordCreateContext(recorder.control, 0, &clients, 1, &range, 1);
    XFree(range);
    if (!context) {
        std::fprintf(stderr, "input-recorder: cannot create a RECORD context\n");
        return 2;
    }
    XSync(recorder.control, False);
    // Blocks until the process is ended (SIGTERM): every line is already
    // flushed, so nothing is lost by not returning.
    if (!XRecordEnableContext(data, context, onRecordedData,
                              reinterpret_cast<XPointer>(&recorder))) {
        std::fprintf(stderr, "input-recorder: cannot enable the RECORD context\n");
        return 2;
    }
    return 0;
}
