#include "platform/linux_input/repeated_press.h"

namespace ws::linux_input {
namespace {

// Far more than returning and calling again takes, far less than the
// shortest period.
constexpr std::chrono::microseconds kSameTick{500};

}  // namespace

bool RepeatedPress::repeats(unsigned pressed, unsigned released,
                            std::chrono::steady_clock::time_point now) {
    const bool repeated = pressed != 0 && pressed == released_ && now - callEnded_ < kSameTick;
    released_ = released;
    return repeated;
}

void RepeatedPress::callEnded(std::chrono::steady_clock::time_point now) {
    callEnded_ = now;
}

}  // namespace ws::linux_input
