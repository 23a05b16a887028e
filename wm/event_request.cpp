#include "event.h"
#include "flags.h"
#include "object.h"

namespace {

bool well_formed(const wm_message& message) {
  return message.request.request == WM_WINDOW_CREATE && message.request.width != 0 &&
         message.request.height != 0;
}

// Maps the window's block into the client and hands the window over to it; 0 when the mapping
// failed. A window that its client cannot reach would never be drawn, named or closed by anyone,
// so then it goes again at once, as if it had never been made.
uint64_t share_with(wm_object_entry* window, uint64_t client) {
  const uint64_t pages = (window->size + wm_page_size - 1) / wm_page_size;
  const uint64_t address = std_memory_share(client, window->descriptor, pages, 1);
  if (address == 0) {
    wm_object_destroy(window);
    return 0;
  }
  window->pid = client;
  window->descriptor->pixel = address + wm_descriptor_header_size;
  return address;
}

}  // namespace

void wm_event_requests(wm_message* buffer) {
  for (;;) {
    const uint64_t client = std_ipc_receive_by_type(buffer, WM_MESSAGE_TYPE_WINDOW);
    if (client == 0) return;
    // A malformed request gets no answer: the sender may not even be a client of ours.
    if (!well_formed(*buffer)) continue;

    wm_object_entry* window = wm_object_create(
        static_cast<int16_t>(buffer->request.x), static_cast<int16_t>(buffer->request.y),
        buffer->request.width, buffer->request.height, WM_OBJECT_FLAG_VISIBLE);
    // Every accepted request is answered, with 0 when there is no window for the client to use, so
    // that no client waits for ever.
    buffer->reply.address = window != nullptr ? share_with(window, client) : 0;
    std_ipc_send(client, buffer);

    if (buffer->reply.address != 0) {
      wm_shared_store(&wm->object_active, window);
      wm_flags_set(window->descriptor, WM_OBJECT_FLAG_ACTIVE);
      wm->panel_refresh = 1;
    }
  }
}
