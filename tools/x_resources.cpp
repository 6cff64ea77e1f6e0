// x-resources: the X resources that the clients of one process hold on the
// server, from the X-Resource extension (XResQueryClientIds for the clients
// of the process, XResQueryClientResources for each).
// Usage: x-resources PID
// Prints "clients N", one "TYPE COUNT" line per resource type (summed over the
// clients, by type name), then "total COUNT"; exit 1 when the server lacks
// the extension in version 1.2, 2 on a usage error.
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: x-resources PID\n");
        return 2;
    }
    const pid_t pid = static_cast<pid_t>(std::atol(argv[1]));
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x-resources: cannot open display\n");
        return 2;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XResQueryExtension(display, &eventBase, &errorBase) ||
        !XResQueryVersion(display, &major, &minor) || major * 100 + minor < 102) {
        std::fprintf(stderr, "x-resources: no X-Resource extension 1.2\n");
        return 1;
    }
    // Every client's process id; the client's resource base names it.
    XResClientIdSpec every = {0, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    if (XResQueryClientIds(display, 1, &every, &count, &ids) != Success) return 1;
    std::map<std::string, long> byType;
    long clients = 0, total = 0;
    for (long i = 0; i < count; ++i) {
        if (XResGetClientPid(&ids[i]) != pid) continue;
        ++clients;
        const auto& [client, length, value] = ids[i];  // the client's id, and its value
        int types = 0;
        XResType* resources = nullptr;
        // The 1.0 calls return non-zero on success, the 1.2 ones Success (0).
        if (!XResQueryClientResources(display, client.client, &types, &resources)) continue;
        for (int t = 0; t < types; ++t) {
            char* name = XGetAtomName(display, resources[t].resource_type);
            byType[name != nullptr ? name : "?"] += resources[t].count;
            total += resources[t].count;
            if (name != nullptr) XFree(name);
        }
        XFree(resources);
    }
    XResClientIdsDestroy(count, ids);
    std::printf("clients %ld\n", clients);
    for (const auto& [type, resources] : byType) std::printf("%s %ld\n", type.c_str(), resources);
    std::printf("total %ld\n", total);
    XCloseDisplay(display);
    return 0;
}
