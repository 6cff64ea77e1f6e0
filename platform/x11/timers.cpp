// Window timers: one periodic timerfd per (window, id), watched by the event
// loop. Expirations read while a tick is pending, held or being handled only
// mark it due again; they become one WM_TIMER, and the phase stays that of the
// first SetTimer. The notifier stays enabled meanwhile: switching it off and on
// for every tick costs the event loop more than the read.
//
// A readable timerfd is delivered on the spot only when no posted message
// waits; otherwise the tick goes behind everything else as a low-priority
// posted event, so messages posted before it is handled (PostMessageA has
// normal priority) come first. And a tick is held while a click this program
// injected on its own windows has not come back to it yet, so that the
// click's consequences (a button that kills the timer, one that posts its
// window's destruction) are in place before the next tick can inject another
// one.
#include <sys/timerfd.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/common/window_procs.h"
#include "platform/platform.h"
#include "platform/x11/application.h"
#include "platform/linux_input/input_services.h"
#include "platform/x11/message_loop.h"
#include "platform/x11/timers.h"
#include "platform/x11/window_registry.h"

namespace ws::x11 {
namespace {

using TimerKey = std::pair<Handle, std::uintptr_t>;

struct Timer {
    int fd = -1;
    std::uint64_t generation = 0;
    QSocketNotifier* notifier = nullptr;
    bool due = false;       // expired since its last tick was delivered
    bool posted = false;    // a TickDue is on its way
    bool held = false;      // due, waiting for injected clicks to come back
    bool handling = false;  // its WM_TIMER is being handled
};

const QEvent::Type kTickDue = static_cast<QEvent::Type>(QEvent::registerEventType());

struct TickDue : QEvent {
    TickDue(TimerKey key, std::uint64_t generation)
        : QEvent(kTickDue), key(key), generation(generation) {}
    TimerKey key;
    std::uint64_t generation;
};

std::map<TimerKey, Timer>& timers() {
    static std::map<TimerKey, Timer> all;
    return all;
}

std::uint64_t nextGeneration = 1;

bool arm(int fd, unsigned milliseconds) {
    // 0 would disarm the timer; the shortest period is one millisecond.
    const unsigned period = milliseconds == 0 ? 1 : milliseconds;
    itimerspec setting{};
    setting.it_interval.tv_sec = period / 1000;
    setting.it_interval.tv_nsec = static_cast<long>(period % 1000) * 1000000L;
    setting.it_value = setting.it_interval;
    return timerfd_settime(fd, 0, &setting, nullptr) == 0;
}

void release(Timer& timer) {
    timer.notifier->setEnabled(false);
    timer.notifier->deleteLater();
    ::close(timer.fd);
}

Timer* findTimer(const TimerKey& key, std::uint64_t generation) {
    auto it = timers().find(key);
    return it != timers().end() && it->second.generation == generation ? &it->second : nullptr;
}

void postTick(const TimerKey& key, Timer& timer);

void deliverTick(TimerKey key, std::uint64_t generation) {
    Timer* timer = findTimer(key, generation);
    if (timer == nullptr) return;
    timer->posted = false;
    if (!timer->due) return;  // re-armed meanwhile: nothing is due yet
    if (linux_input::injectedClicksPending()) {
        // Nothing to read until the clicks are back: no loop wake-ups meanwhile.
        timer->held = true;
        timer->notifier->setEnabled(false);
        return;
    }
    timer->due = false;
    // A modal loop inside the handler gets no second tick; one that falls due
    // meanwhile comes after the handler returns.
    timer->handling = true;
    procs::send(key.first, WM_TIMER, key.second, 0);
    if (Timer* still = findTimer(key, generation)) {
        still->handling = false;
        if (still->due) postTick(key, *still);
    }
}

class TickReceiver : public QObject {
  public:
    bool event(QEvent* event) override {
        if (event->type() != kTickDue) return QObject::event(event);
        auto* due = static_cast<TickDue*>(event);
        deliverTick(due->key, due->generation);
        return true;
    }
};

TickReceiver* tickReceiver() {
    static auto* receiver = new TickReceiver;
    return receiver;
}

void postTick(const TimerKey& key, Timer& timer) {
    if (timer.posted) return;
    timer.posted = true;
    QCoreApplication::postEvent(tickReceiver(), new TickDue(key, timer.generation),
                                Qt::LowEventPriority);
}

void onTimerReadable(TimerKey key, std::uint64_t generation) {
    Timer* timer = findTimer(key, generation);
    if (timer == nullptr) return;
    std::uint64_t expirations = 0;
    if (::read(timer->fd, &expirations, sizeof expirations) != sizeof expirations) return;
    timer->due = true;
    if (timer->held || timer->handling) return;
    if (timer->posted || messagesWaiting()) {
        postTick(key, *timer);
    } else {
        deliverTick(key, generation);  // nothing to let go first: spare the loop a pass
    }
}

}  // namespace

void killTimersOf(Handle window) {
    auto& all = timers();
    for (auto it = all.lower_bound({window, 0}); it != all.end() && it->first.first == window;) {
        release(it->second);
        it = all.erase(it);
    }
}

void releaseHeldTicks() {
    for (auto& [key, timer] : timers()) {
        if (!timer.held) continue;
        timer.held = false;
        timer.notifier->setEnabled(true);
        postTick(key, timer);
    }
}

void killAllTimers() {
    for (auto& [key, timer] : timers()) release(timer);
    timers().clear();
}

}  // namespace ws::x11

namespace ws {

std::uintptr_t SetTimer(Handle window, std::uintptr_t id, unsigned milliseconds, void* callback) {
    using namespace x11;
    // Timer procedures are not supported: ticks come as WM_TIMER only.
    if (callback != nullptr || !applicationRunning()) return 0;
    WindowEntry* entry = findWindow(window);
    if (entry == nullptr || entry->destroying) return 0;
    const TimerKey key{window, id};
    auto existing = timers().find(key);
    if (existing != timers().end()) {
        // Re-arming restarts the count: what expired before is no longer due.
        if (!arm(existing->second.fd, milliseconds)) return 0;
        existing->second.due = false;
        return id;
    }

    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) return 0;
    if (!arm(fd, milliseconds)) {
        ::close(fd);
        return 0;
    }
    Timer& timer = timers()[key];
    timer.fd = fd;
    timer.generation = nextGeneration++;
    timer.notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    const std::uint64_t generation = timer.generation;
    QObject::connect(timer.notifier, &QSocketNotifier::activated, timer.notifier,
                     [key, generation] { onTimerReadable(key, generation); });
    return id;
}

bool KillTimer(Handle window, std::uintptr_t id) {
    using namespace x11;
    auto it = timers().find({window, id});
    if (it == timers().end()) return false;
    release(it->second);
    timers().erase(it);
    return true;
}

}  // namespace ws
