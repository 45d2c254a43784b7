// A second X client that pastes the CLIPBOARD the way other programs do,
// well or badly, for the clipboard tests:
//
//   ivrel_clipboard_paster MODE [OUT] [TARGET] [SELECTION]
//
//   full     reads the whole text (INCR or not)
//   abort    takes the INCR property, reads one chunk and exits at once
//   stall    takes the INCR property, then never reads a chunk (it sleeps
//            until killed): the owner waits on a requestor that is gone quiet
//   slow     reads the whole text, resting 50 ms before each chunk
//
// What it read goes to OUT.
// TARGET is the form asked for, UTF8_STRING unless given (TARGETS answers
// the list of forms on offer, one name a line); SELECTION is CLIPBOARD
// unless given (PRIMARY is the selected text's). It prints one line, "bytes=N incr=0|1 chunks=N",
// or "failed: why" with status 1. Every wait on the owner gives up after 30 s.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int k_wait_ms = 30000;

struct paster {
  Display* dpy = nullptr;
  Window win = 0;
  Atom clipboard = 0, target = 0, incr = 0, prop = 0;
};

// The next event for our window that `match` accepts, within the wait.
template <typename Match>
bool next_event(paster& p, XEvent& ev, Match match) {
  for (int waited = 0; waited < k_wait_ms;) {
    while (XPending(p.dpy)) {
      XNextEvent(p.dpy, &ev);
      if (match(ev)) return true;
    }
    pollfd fd{ConnectionNumber(p.dpy), POLLIN, 0};
    poll(&fd, 1, 100);
    waited += 100;
  }
  return false;
}

// A server timestamp, as ICCCM asks of a conversion: a zero-length append
// to a property of our own answers with a PropertyNotify carrying it.
Time server_time(paster& p) {
  Atom stamp = XInternAtom(p.dpy, "IVREL_PASTE_TIME", False);
  XChangeProperty(p.dpy, p.win, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent ev;
  if (!next_event(p, ev, [&](const XEvent& e) {
        return e.type == PropertyNotify && e.xproperty.atom == stamp;
      }))
    return CurrentTime;
  return ev.xproperty.time;
}

// Reads and deletes the property; answers its type, appending its bytes to `out`.
Atom take_property(paster& p, std::string& out) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(p.dpy, p.win, p.prop, 0, 0x1fffffff, True, AnyPropertyType, &type, &format,
                         &items, &after, &data) != Success)
    return None;
  if (data && type == XA_ATOM) {
    // Xlib hands 32-bit items over as longs.
    for (unsigned long i = 0; i < items; ++i) {
      char* name = XGetAtomName(p.dpy, reinterpret_cast<Atom*>(data)[i]);
      out += name ? name : "?";
      out += '\n';
      if (name) XFree(name);
    }
  } else if (data && type != p.incr) {
    out.append(reinterpret_cast<char*>(data), items * (format / 8));
  }
  if (data) XFree(data);
  return type;
}

bool new_value(const paster& p, const XEvent& e) {
  return e.type == PropertyNotify && e.xproperty.atom == p.prop &&
         e.xproperty.state == PropertyNewValue;
}

int fail(const char* why) {
  std::printf("failed: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    return fail("usage: ivrel_clipboard_paster full|abort|stall|slow [OUT] [TARGET] [SELECTION]");
  const std::string_view mode = argv[1];
  paster p;
  p.dpy = XOpenDisplay(nullptr);
  if (!p.dpy) return fail("no display");
  p.win = XCreateSimpleWindow(p.dpy, DefaultRootWindow(p.dpy), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(p.dpy, p.win, PropertyChangeMask);
  p.clipboard = XInternAtom(p.dpy, argc > 4 ? argv[4] : "CLIPBOARD", False);
  p.target = XInternAtom(p.dpy, argc > 3 ? argv[3] : "UTF8_STRING", False);
  p.incr = XInternAtom(p.dpy, "INCR", False);
  // A property of its own: a stalled transfer left by an earlier paster
  // whose window had the same id must not write into this one.
  p.prop = XInternAtom(p.dpy, ("IVREL_PASTE_" + std::to_string(getpid())).c_str(), False);

  XConvertSelection(p.dpy, p.clipboard, p.target, p.prop, p.win, server_time(p));
  XEvent ev;
  if (!next_event(p, ev, [](const XEvent& e) { return e.type == SelectionNotify; }))
    return fail("no answer from the clipboard's owner");
  if (ev.xselection.property == None) return fail("the owner refused the conversion");

  std::string text;
  int chunks = 0;
  const bool incremental = take_property(p, text) == p.incr;
  if (incremental) {
    if (mode == "stall") {
      std::printf("stalling\n");
      std::fflush(stdout);
      for (;;) pause();
    }
    for (;;) {
      if (!next_event(p, ev, [&](const XEvent& e) { return new_value(p, e); }))
        return fail("the owner stopped sending");
      if (mode == "slow") usleep(50 * 1000);
      std::string chunk;
      take_property(p, chunk);
      if (chunk.empty()) break;
      text += chunk;
      ++chunks;
      if (mode == "abort") break;  // gone without a word, as a program that crashed
    }
  }
  if (argc > 2) {
    FILE* out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size())
      return fail("cannot write the output file");
    std::fclose(out);
  }
  std::printf("bytes=%zu incr=%d chunks=%d\n", text.size(), incremental ? 1 : 0, chunks);
  XCloseDisplay(p.dpy);
  return 0;
}
