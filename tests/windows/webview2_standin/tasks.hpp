#pragma once
// Work the stand-in does later on the program's thread, as the runtime answers: through a
// message-only window of the thread that first asked, so the program's message loop runs it.

#include <functional>

namespace standin {

void post(std::function<void()> task);

}  // namespace standin
