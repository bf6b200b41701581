// DPMS 1.2's InfoNotify selection, which libXext before 1.3.5 does not offer: the request
// sent by hand, and the converter without which Xlib drops the generic events unread.
#pragma once

#include <X11/Xlib.h>

namespace skydrift::linux_events {

// Asks the server for an InfoNotify at every change of the power level, and makes Xlib
// deliver those as GenericEvent cookies of the extension's opcode.
void select_dpms_notices(Display* display, int opcode);

}  // namespace skydrift::linux_events
