#include "platform/linux_input/separated_presses.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

namespace ws::linux_input {
namespace {

// Measured with Chromium 156 behind sway 1.7's Xwayland, a double click
// every 50 ms on a machine loaded twice past its cores: without a wait every
// tick's presses shared a time; held 1 ms, 2 of 64 ticks still did, the
// presses otherwise 1 to 7 ms apart; held 2 ms, 1 of 96. What is left is a
// reader that was not scheduled for longer than that and took both presses at
// once: held 4 ms, 4 of 128 still did, so no longer wait buys it away. At
// 1000 ms on the same machine every tick but now and then the first was a
// double click; the first click also gives the window the focus, which holds
// up that press on its way. A precise timer fires no earlier.
constexpr int kSeparationMs = 2;

}  // namespace

SeparatedPresses::SeparatedPresses(std::function<void()> flush)
    : flush_(std::move(flush)), timer_(new QTimer(QCoreApplication::instance())) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(kSeparationMs);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { sendHeld(); });
    // The next tick's presses follow a pass of the loop: they need nothing.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     timer_, [this] { releasedThisPass_.clear(); });
}

void SeparatedPresses::post(std::function<void()> event, unsigned pressed, unsigned released) {
    if (released != 0) releasedThisPass_.insert(released);
    const bool repeated = pressed != 0 && releasedThisPass_.erase(pressed) != 0;
    if (held_.empty() && !repeated) {
        event();
        return;
    }
    // Held already, a repeated press joins the batch: at rates where the timer
    // cannot keep up, ticks run together rather than fall further behind.
    held_.push_back(std::move(event));
    if (!timer_->isActive() && held_.size() == 1) timer_->start();
}

void SeparatedPresses::sendHeld() {
    while (!held_.empty()) {
        auto event = std::move(held_.front());
        held_.pop_front();
        event();
    }
    flush_();
}

}  // namespace ws::linux_input
