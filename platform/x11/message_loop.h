// Posted messages, the quit message and the key filter of the message loop.
#pragma once

namespace ws::x11 {

// Sets up the dispatcher of posted messages and the application's key filter.
void installMessageDispatch();

}  // namespace ws::x11
