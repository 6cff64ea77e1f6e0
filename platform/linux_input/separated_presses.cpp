#include "platform/linux_input/separated_presses.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>

namespace ws::linux_input {

SeparatedPresses::SeparatedPresses(int separationMs, std::function<void()> flush)
    : flush_(std::move(flush)), timer_(new QTimer(QCoreApplication::instance())) {
    timer_->setSingleShot(true);
    // A precise timer fires no earlier than asked.
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(separationMs);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { sendHeld(); });
}

void SeparatedPresses::post(std::function<void()> event, unsigned pressed, unsigned released) {
    const bool repeated = repeated_.repeats(pressed, released);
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
