/*
 * Watches and drives another program's windows over one xcb connection. The constructor selects
 * the root window's structure events and caches the keyboard mapping that key presses are looked
 * up in. Waits for mapping and unmapping consume one shared event queue, so an event that one wait
 * reads and passes over is lost to the next. Focus and pixels are polled by request instead and
 * leave that queue alone. Clicks and keys end in a round trip, so the server has handled them when
 * the call returns.
 */
#include "x11/x_client.h"

#include <xcb/xtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "cli/run_process.h"

namespace {

template <typename T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

// xcb hands replies over as malloc memory, hence free as the deleter. A failed request gives a
// null reply, which the holder accepts and callers test for where a window may have gone.
template <typename T>
TReply<T> Reply(T* reply) {
  return TReply<T>(reply, &std::free);
}

constexpr xcb_keysym_t ShiftKeysym = 0xffe1;  // Shift_L

}  // namespace

TXClient::TXClient() : connection_(xcb_connect(nullptr, nullptr)) {
  // xcb_connect returns a connection object even on failure, so the error state has to be asked
  // for.
  if (xcb_connection_has_error(connection_)) {
    std::fprintf(stderr, "cannot connect to the X server of DISPLAY\n");
    std::exit(2);
  }
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  root_ = xcb_setup_roots_iterator(setup).data->root;
  // Reports the mapping, unmapping and destruction of the root's direct children. It has to be
  // selected before a program starts, or its first window could be mapped unseen.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
  const char name[] = "_NET_WM_PID";
  // The atom is created if it does not exist yet, so the id is valid before any program has set
  // the property. The length leaves out the terminating zero.
  netWmPid_ =
      Reply(xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr))->atom;
  minKeycode_ = setup->min_keycode;
  // The keycode range includes both ends, hence the + 1: codes 8 to 255 make 248 rows.
  const auto mapping = Reply(xcb_get_keyboard_mapping_reply(
      connection_,
      xcb_get_keyboard_mapping(connection_, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1), nullptr));
  keysymsPerKeycode_ = mapping->keysyms_per_keycode;
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
  keysyms_.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
  Sync();
}

TXClient::~TXClient() { xcb_disconnect(connection_); }

pid_t TXClient::Start(const std::vector<std::string>& arguments) {
  return StartProcess(arguments.front(), {arguments.begin() + 1, arguments.end()});
}

// Events already queued are returned even after the deadline. Null means the time is up or the
// connection is broken; otherwise the caller must free the event.
xcb_generic_event_t* TXClient::NextEvent(TClock::time_point deadline) {
  for (;;) {
    if (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) return event;
    if (xcb_connection_has_error(connection_)) return nullptr;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    if (left <= 0) return nullptr;
    pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
    // The result is not needed: after data, a signal or a timeout the loop looks at the queue and
    // the clock again.
    poll(&descriptor, 1, static_cast<int>(left));
  }
}

TXClient::TMapped TXClient::WaitForMapped(pid_t pid, std::chrono::milliseconds timeout) {
  const TClock::time_point deadline = TClock::now() + timeout;
  while (xcb_generic_event_t* raw = NextEvent(deadline)) {
    const TReply<xcb_generic_event_t> event(raw, &std::free);
    // The top bit only marks events sent by another client, so it is masked off before the type is
    // compared.
    if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
    // Taken before PidOf, whose round trip to the server would otherwise be added to the measured
    // time.
    const TClock::time_point at = TClock::now();
    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(raw);
    if (!map->override_redirect && PidOf(map->window) == pid) return {map->window, at};
  }
  return {};
}

bool TXClient::WaitForUnmapped(xcb_window_t window, std::chrono::milliseconds timeout) {
  const TClock::time_point deadline = TClock::now() + timeout;
  while (xcb_generic_event_t* raw = NextEvent(deadline)) {
    const TReply<xcb_generic_event_t> event(raw, &std::free);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_UNMAP_NOTIFY && reinterpret_cast<const xcb_unmap_notify_event_t*>(raw)->window == window)
      return true;
    if (type == XCB_DESTROY_NOTIFY && reinterpret_cast<const xcb_destroy_notify_event_t*>(raw)->window == window)
      return true;
  }
  return false;
}

bool TXClient::WaitForFocus(xcb_window_t window, std::chrono::milliseconds timeout) {
  const TClock::time_point deadline = TClock::now() + timeout;
  do {
    const auto focus = Reply(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    // The focus often sits on a window inside the one asked for, so the walk climbs from parent to
    // parent until it meets that window or the root. A window that vanishes meanwhile gives no
    // reply and ends this walk; the next poll starts afresh.
    for (xcb_window_t at = focus ? focus->focus : xcb_window_t{XCB_WINDOW_NONE};
         at != XCB_WINDOW_NONE && at != root_;) {
      if (at == window) return true;
      const auto tree = Reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, at), nullptr));
      at = tree ? tree->parent : xcb_window_t{XCB_WINDOW_NONE};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (TClock::now() < deadline);
  return false;
}

void TXClient::Drain() {
  // The round trip first brings in events the server has already sent, which the loop would
  // otherwise miss.
  Sync();
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
}

// The server handles a client's requests in order, so the reply to this one shows that the earlier
// ones are done; the focus itself is ignored.
void TXClient::Sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

pid_t TXClient::PidOf(xcb_window_t window) {
  const auto reply = Reply(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, netWmPid_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
  // A missing property or one of another type yields no 4-byte value; -1 then matches no started
  // process.
  if (!reply || xcb_get_property_value_length(reply.get()) != 4) return -1;
  return static_cast<pid_t>(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())));
}

void TXClient::Origin(xcb_window_t window, int& x, int& y) {
  const auto reply = Reply(xcb_translate_coordinates_reply(
      connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
  x = reply ? reply->dst_x : 0;
  y = reply ? reply->dst_y : 0;
}

void TXClient::BlackenRoot() {
  const std::uint32_t black = 0;
  xcb_change_window_attributes(connection_, root_, XCB_CW_BACK_PIXEL, &black);
  // Setting the background repaints nothing by itself; clearing does, and zero width and height
  // reach to the window's far edges.
  xcb_clear_area(connection_, 0, root_, 0, 0, 0, 0);
  Sync();
}

std::uint32_t TXClient::PixelAt(int x, int y) {
  const auto image =
      Reply(xcb_get_image_reply(connection_,
                                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                                              static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1, 1, ~0u),
                                nullptr));
  std::uint32_t pixel = 0;
  if (image) {
    const std::uint8_t* data = xcb_get_image_data(image.get());
    // Bytes are joined lowest first: 0x10, 0x20, 0x30, 0x00 give 0x00302010. A failed read leaves
    // 0.
    for (int byte = 0; byte < xcb_get_image_data_length(image.get()) && byte < 4; ++byte)
      pixel |= static_cast<std::uint32_t>(data[byte]) << (8 * byte);
  }
  return pixel;
}

std::optional<TXClient::TClock::time_point> TXClient::WaitForPixelChange(int x, int y, std::uint32_t was,
                                                                         std::chrono::milliseconds timeout) {
  const TClock::time_point deadline = TClock::now() + timeout;
  do {
    if (PixelAt(x, y) != was) return TClock::now();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  } while (TClock::now() < deadline);
  return std::nullopt;
}

void TXClient::FakeInput(std::uint8_t type, std::uint8_t detail, int x, int y) {
  xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), 0);
}

void TXClient::Click(int x, int y) {
  // The button events carry no position of their own and act where the pointer is, so the motion
  // must come first.
  FakeInput(XCB_MOTION_NOTIFY, 0, x, y);
  FakeInput(XCB_BUTTON_PRESS, 1);
  FakeInput(XCB_BUTTON_RELEASE, 1);
  Sync();
}

void TXClient::Key(xcb_keysym_t keysym) {
  int code = 0;
  bool shifted = false;
  int shiftCode = 0;
  for (std::size_t index = 0; index < keysyms_.size(); ++index) {
    // The mapping is a flat table with one row per keycode. With 7 keysyms per row and a lowest
    // keycode of 8, index 15 is column 1 of keycode 10, that key's shifted symbol.
    const int column = static_cast<int>(index % static_cast<std::size_t>(keysymsPerKeycode_));
    const int keycode = minKeycode_ + static_cast<int>(index / static_cast<std::size_t>(keysymsPerKeycode_));
    if (keysyms_[index] == ShiftKeysym && shiftCode == 0) shiftCode = keycode;
    // The first match wins, and only the plain and shifted columns count, since later ones need
    // more than Shift.
    if (keysyms_[index] == keysym && code == 0 && column < 2) {
      code = keycode;
      shifted = column == 1;
    }
  }
  if (code == 0) {
    std::fprintf(stderr, "no key gives keysym 0x%x\n", keysym);
    std::exit(2);
  }
  if (shifted) FakeInput(XCB_KEY_PRESS, static_cast<std::uint8_t>(shiftCode));
  FakeInput(XCB_KEY_PRESS, static_cast<std::uint8_t>(code));
  FakeInput(XCB_KEY_RELEASE, static_cast<std::uint8_t>(code));
  if (shifted) FakeInput(XCB_KEY_RELEASE, static_cast<std::uint8_t>(shiftCode));
  Sync();
}

void TXClient::Type(const std::string& text) {
  // Printable ASCII characters equal their keysyms: 'A' is 0x41, found in a shifted column and so
  // typed with Shift.
  for (const char c : text) Key(static_cast<xcb_keysym_t>(static_cast<unsigned char>(c)));
}
