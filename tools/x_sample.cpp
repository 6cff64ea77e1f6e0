// x-sample: watches a rectangle of the screen and prints a line whenever its
// pixels change, so that a test can follow a label's repaints without
// taking screenshots:
//   <ms since start> <hash> bg=RRGGBB ink=RRGGBB
// bg is the rectangle's most common colour, ink the colour farthest from it:
// for anti-aliased text over a plain background that is the colour of the
// fully covered pixels, the text colour itself.
// Usage: x-sample X Y W H [--every MS] [--for MS] [--changes N]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unordered_map>

namespace {

struct Sample {
    std::uint64_t hash = 0;
    std::uint32_t background = 0;
    std::uint32_t ink = 0;
};

long squaredDistance(std::uint32_t a, std::uint32_t b) {
    long total = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        long d = static_cast<long>((a >> shift) & 0xff) - static_cast<long>((b >> shift) & 0xff);
        total += d * d;
    }
    return total;
}

bool takeSample(Display* display, int x, int y, unsigned int width, unsigned int height,
                Sample* sample) {
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
    if (!image) return false;
    std::unordered_map<std::uint32_t, int> counts;
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned int row = 0; row < height; ++row) {
        for (unsigned int column = 0; column < width; ++column) {
            auto pixel = static_cast<std::uint32_t>(
                XGetPixel(image, static_cast<int>(column), static_cast<int>(row)) & 0xffffff);
            ++counts[pixel];
            hash = (hash ^ pixel) * 1099511628211ull;
        }
    }
    XDestroyImage(image);
    int most = 0;
    for (auto [pixel, count] : counts) {
        if (count > most) {
            most = count;
            sample->background = pixel;
        }
    }
    long farthest = -1;
    for (auto [pixel, count] : counts) {
        long distance = squaredDistance(pixel, sample->background);
        if (distance > farthest) {
            farthest = distance;
            sample->ink = pixel;
        }
    }
    sample->hash = hash;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: x-sample X Y W H [--every MS] [--for MS] [--changes N]\n");
        return 2;
    }
    int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    long everyMs = 5, forMs = 5000, changes = -1;
    for (int i = 5; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        long value = std::atol(argv[i + 1]);
        if (option == "--every")
            everyMs = value;
        else if (option == "--for")
            forMs = value;
        else if (option == "--changes")
            changes = value;
    }
    if (width <= 0 || height <= 0) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x-sample: cannot open display\n");
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    auto deadline = start + std::chrono::milliseconds(forMs);
    std::uint64_t lastHash = 0;
    bool first = true;
    long seen = 0;
    for (auto now = start; now < deadline && (changes < 0 || seen < changes);
         now = std::chrono::steady_clock::now()) {
        Sample sample;
        if (!takeSample(display, x, y, static_cast<unsigned int>(width),
                        static_cast<unsigned int>(height), &sample)) {
            std::fprintf(stderr, "x-sample: rectangle outside the screen\n");
            return 1;
        }
        if (first || sample.hash != lastHash) {
            long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
            std::printf("%ld %016llx bg=%06x ink=%06x\n", ms,
                        static_cast<unsigned long long>(sample.hash), sample.background,
                        sample.ink);
            std::fflush(stdout);
            if (!first) ++seen;
            first = false;
            lastHash = sample.hash;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
    }
    XCloseDisplay(display);
    return 0;
}
