#pragma once

#include "shell/frame/CMainFrame.h"
#include "shell/publish/PublishController.h"

namespace TestSupport {
// The window's blog commands as the publishing code's own class, which the tests link in;
// loaded on first use, as by a blog command. Null when they cannot be loaded.
inline PublishController* publishController(CMainFrame* frame)
{
    return dynamic_cast<PublishController*>(frame->publisher());
}
} // namespace TestSupport
