/*
 * Plays a sluggish X11 program: a thread takes the focus for a bare window, sees Control+V,
 * sleeps, and only then requests the clipboard. Two promises link that thread to the test: one
 * holds the constructor back until the window has the focus, the other carries the fetched text.
 * One paste is served per object.
 */
#include "slow_paste_target.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <stdexcept>

namespace sonorix::delivery::testing {

SlowPasteTarget::SlowPasteTarget(std::chrono::milliseconds delay) {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) throw std::runtime_error("no X display");
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
  XStoreName(display_, window_, "Slow paste target");
  XSelectInput(display_, window_, KeyPressMask | StructureNotifyMask | PropertyChangeMask);
  XMapWindow(display_, window_);
  auto ready = ready_.get_future();
  thread_ = std::thread([this, delay] { serve(delay); });
  ready.wait();
}

// The thread uses the display until it ends, so it is joined before the window and the connection
// go.
SlowPasteTarget::~SlowPasteTarget() {
  stopping_ = true;
  thread_.join();
  XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

// Can be called once per object, because a promise gives out its future a single time.
std::string SlowPasteTarget::pasted_text() { return pasted_.get_future().get(); }

void SlowPasteTarget::serve(std::chrono::milliseconds delay) {
  const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  const Atom property = XInternAtom(display_, "SONORIX_TEST_PASTE", False);
  bool waiting_for_text = false;
  bool delivered = false;
  while (!stopping_) {
    // `XNextEvent` blocks on an empty queue and `stopping_` would go unnoticed, so the queue is
    // polled.
    if (XPending(display_) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == MapNotify) {
      // X refuses the focus to a window that is not viewable, so this waits for the map event.
      XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
      XSync(display_, False);
      ready_.set_value();
    } else if (event.type == KeyPress && (event.xkey.state & ControlMask) != 0 &&
               XLookupKeysym(&event.xkey, 0) == XK_v && !waiting_for_text && !delivered) {
      std::this_thread::sleep_for(delay);
      XConvertSelection(display_, clipboard, utf8, property, window_, event.xkey.time);
      XFlush(display_);
      waiting_for_text = true;
    } else if (event.type == SelectionNotify && waiting_for_text) {
      // Stays empty when the owner refuses the conversion (property None), so the waiting test
      // gets "" rather than hanging.
      std::string text;
      Atom type = None;
      int format = 0;
      unsigned long count = 0, remaining = 0;
      unsigned char* data = nullptr;
      if (event.xselection.property != None &&
          XGetWindowProperty(display_, window_, property, 0, 1 << 20, True, AnyPropertyType, &type,
                             &format, &count, &remaining, &data) == Success &&
          data != nullptr) {
        text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
      }
      pasted_.set_value(text);
      waiting_for_text = false;
      // Later Control+V presses are ignored from here on; a second `set_value` would throw.
      delivered = true;
    }
  }
}

}  // namespace sonorix::delivery::testing
