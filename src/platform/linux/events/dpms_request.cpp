// Kept alone: Xlibint.h defines macros (min, max) that clash with the C++ library.
#include "platform/linux/events/dpms_request.hpp"

#include <X11/Xlibint.h>
#include <X11/extensions/dpmsconst.h>
#include <X11/extensions/dpmsproto.h>

namespace skydrift::linux_events {
namespace {

Bool dpms_event_cookie(Display* display, XGenericEventCookie* cookie, xEvent* wire) {
  const auto* generic = reinterpret_cast<const xGenericEvent*>(wire);
  cookie->type = generic->type & 0x7F;
  cookie->serial = 0;
  cookie->send_event = (generic->type & 0x80) != 0 ? True : False;
  cookie->display = display;
  cookie->extension = generic->extension;
  cookie->evtype = generic->evtype;
  cookie->cookie = 0;
  cookie->data = nullptr;
  return True;
}

}  // namespace

// Xlib's request macros expect the display to be named dpy.
void select_dpms_notices(Display* dpy, int opcode) {
  XESetWireToEventCookie(dpy, opcode, &dpms_event_cookie);
  LockDisplay(dpy);
  xDPMSSelectInputReq* request = nullptr;
  GetReq(DPMSSelectInput, request);
  request->reqType = static_cast<CARD8>(opcode);
  request->dpmsReqType = X_DPMSSelectInput;
  request->eventMask = DPMSInfoNotifyMask;
  UnlockDisplay(dpy);
  SyncHandle();
}

}  // namespace skydrift::linux_events
