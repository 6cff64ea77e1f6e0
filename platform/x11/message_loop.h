// Posted messages, the quit message and the key filter of the message loop.
#pragma once

namespace ws::x11 {

// Sets up the dispatcher of posted messages and the application's key filter.
void installMessageDispatch();
// True while a posted or quit message is queued or being handled.
bool messagesWaiting();

}  // namespace ws::x11
