#include "zone_index.h"

#include "zone.h"
#include "zone_scan.h"

// Every zone gets a handle when it enters the index; the list moves records around (the last one
// into a removed one's place), the handle stays with the zone, and a table maps it to the zone's
// position now. A cell holds a chain of entries, each with the rectangle of one zone and its
// handle. Removing a zone only marks its handle dead; its entries are unlinked when a search meets
// them. Zones that reach into many cells (a window's redraw, the screen) are kept in one chain of
// their own, searched every time.
struct wm_zone_index {
  struct entry {
    int16_t left, top, right, bottom;
    uint32_t handle;
    uint32_t next;
  };
  static constexpr uint32_t end = 0xffffffffu;
  static constexpr uint32_t dead = 0xffffffffu;
  static constexpr uint32_t cell_capacity = 1u << 14;
  static constexpr uint32_t entry_capacity = 1u << 17;
  static constexpr uint32_t handle_capacity = 1u << 16;
  // A zone that reaches into more cells than this goes into the chain of large zones.
  static constexpr uint32_t large_cells = 64;

  uint32_t cells[cell_capacity];
  entry entries[entry_capacity];
  uint32_t position[handle_capacity];  // of each handle in the list, or dead
  uint32_t handle[wm_zone_capacity];   // of each position of the list
  uint32_t large;                      // head of the chain of large zones
  uint32_t entry_count;
  uint32_t handle_count;
  uint32_t columns, rows;
  uint8_t column_shift, row_shift;
};

namespace {

constexpr uint64_t index_pages = (sizeof(wm_zone_index) + wm_page_size - 1) / wm_page_size;

uint8_t shift_for(uint64_t length) {
  uint8_t shift = 3;
  while (shift < 15 && (uint64_t{1} << shift) < length) ++shift;
  return shift;
}

struct cell_span {
  uint32_t first_column, last_column, first_row, last_row;
  uint64_t count() const {
    return uint64_t(last_column - first_column + 1) * (last_row - first_row + 1);
  }
};

// The cells of the pixels a zone covers. A zone of width 0 at x still overlaps a zone that spans x
// on both sides (the overlap test is on its edges), so it stands in the column of x; the same for
// a height of 0.
cell_span cells_of(const wm_zone_index& index, int32_t x, int32_t y, int32_t width,
                   int32_t height) {
  const int32_t right = width > 0 ? x + width - 1 : x;
  const int32_t bottom = height > 0 ? y + height - 1 : y;
  return {uint32_t(x) >> index.column_shift, uint32_t(right) >> index.column_shift,
          uint32_t(y) >> index.row_shift, uint32_t(bottom) >> index.row_shift};
}

// Cells about the size of the average zone, so that most zones reach into one to four of them,
// and about as many cells as zones, so that clearing them costs what the zones cost.
void choose_grid(wm_zone_index& index) {
  const uint64_t count = wm->zone_count;
  uint64_t width_sum = 0, height_sum = 0;
  for (uint64_t i = 0; i < count; ++i) {
    width_sum += uint64_t(wm->zone_list[i].width);
    height_sum += uint64_t(wm->zone_list[i].height);
  }
  index.column_shift = shift_for(count != 0 ? width_sum / count : 0);
  index.row_shift = shift_for(count != 0 ? height_sum / count : 0);
  const uint64_t limit =
      2 * count + 64 < wm_zone_index::cell_capacity ? 2 * count + 64 : wm_zone_index::cell_capacity;
  const auto span = [](int32_t length, uint8_t shift) {
    return length > 0 ? ((uint32_t(length) - 1) >> shift) + 1 : 1;
  };
  for (;;) {
    index.columns = span(wm->canvas.width, index.column_shift);
    index.rows = span(wm->canvas.height, index.row_shift);
    if (uint64_t(index.columns) * index.rows <= limit) break;
    if (index.column_shift <= index.row_shift) {
      ++index.column_shift;
    } else {
      ++index.row_shift;
    }
  }
}

bool push(wm_zone_index& index, uint32_t& head, const wm_zone_entry& zone, uint32_t handle) {
  if (index.entry_count == wm_zone_index::entry_capacity) return false;
  const uint32_t slot = index.entry_count++;
  index.entries[slot] = {
      zone.x, zone.y, int16_t(zone.x + zone.width), int16_t(zone.y + zone.height), handle, head};
  head = slot;
  return true;
}

// Enters the zone at a position of the list under a new handle; false when the index is full.
bool enter(wm_zone_index& index, uint64_t position) {
  if (index.handle_count == wm_zone_index::handle_capacity) return false;
  const wm_zone_entry& zone = wm->zone_list[position];
  const cell_span span = cells_of(index, zone.x, zone.y, zone.width, zone.height);
  const uint32_t handle = index.handle_count;
  if (span.count() > wm_zone_index::large_cells) {
    if (!push(index, index.large, zone, handle)) return false;
  } else {
    if (index.entry_count + span.count() > wm_zone_index::entry_capacity) return false;
    for (uint32_t row = span.first_row; row <= span.last_row; ++row) {
      for (uint32_t column = span.first_column; column <= span.last_column; ++column) {
        push(index, index.cells[row * index.columns + column], zone, handle);
      }
    }
  }
  ++index.handle_count;
  index.position[handle] = uint32_t(position);
  index.handle[position] = handle;
  return true;
}

// Enters every zone of the list afresh; false when they do not fit.
bool build(wm_zone_index& index) {
  choose_grid(index);
  const uint32_t cell_count = index.columns * index.rows;
  for (uint32_t c = 0; c < cell_count; ++c) index.cells[c] = wm_zone_index::end;
  index.large = wm_zone_index::end;
  index.entry_count = 0;
  index.handle_count = 0;
  for (uint64_t i = 0; i < wm->zone_count; ++i) {
    if (!enter(index, i)) return false;
  }
  return true;
}

// The lowest position of a live zone of one chain, other than the one with the skipped handle,
// that overlaps the rectangle; best if none is lower. Dead entries met on the way are unlinked.
uint64_t search_chain(wm_zone_index& index, uint32_t& head, const wm_zone_index::entry& a,
                      uint32_t skip, uint64_t best) {
  uint32_t* link = &head;
  for (uint32_t slot = *link; slot != wm_zone_index::end; slot = *link) {
    wm_zone_index::entry& b = index.entries[slot];
    if (a.right > b.left && a.bottom > b.top && b.right > a.left && b.bottom > a.top &&
        b.handle != skip) {
      const uint32_t position = index.position[b.handle];
      if (position == wm_zone_index::dead) {
        *link = b.next;
        continue;
      }
      if (position < best) best = position;
    }
    link = &b.next;
  }
  return best;
}

// The first zone of the list, other than the one at position i, that overlaps it: the answer of
// wm_zone_first_overlap.
uint64_t first_overlap(wm_zone_index& index, uint64_t i) {
  const wm_zone_entry& zone = wm->zone_list[i];
  const cell_span span = cells_of(index, zone.x, zone.y, zone.width, zone.height);
  // A zone over more cells than a scan of the list takes steps is searched by the scan.
  if (span.count() > wm->zone_count / 8) return wm_zone_first_overlap(zone, i);
  const wm_zone_index::entry a{
      zone.x, zone.y, int16_t(zone.x + zone.width), int16_t(zone.y + zone.height), 0, 0};
  const uint32_t skip = index.handle[i];
  uint64_t best = search_chain(index, index.large, a, skip, wm->zone_count);
  for (uint32_t row = span.first_row; row <= span.last_row; ++row) {
    for (uint32_t column = span.first_column; column <= span.last_column; ++column) {
      best = search_chain(index, index.cells[row * index.columns + column], a, skip, best);
    }
  }
  return best;
}

}  // namespace

void wm_zone_index_reserve() {
  if (wm->zone_index != nullptr || wm->zone_count < wm_zone_index_threshold) return;
  wm->zone_index = static_cast<wm_zone_index*>(std_memory_alloc(index_pages));
}

uint64_t wm_zone_index_substract() {
  wm_zone_index* index = wm->zone_index;
  if (index == nullptr || !build(*index)) return 0;
  uint64_t i = 0;
  while (i < wm->zone_count) {
    const uint64_t j = first_overlap(*index, i);
    if (j == wm->zone_count) {
      ++i;
      continue;
    }
    if (!wm_zone_room(wm_zone_split_pieces)) {
      wm_zone_collapse();
      return wm->zone_count;
    }
    const uint64_t first_piece = wm->zone_count;
    wm_zone_split(&wm->zone_list[i], wm->zone_list[j]);
    for (uint64_t piece = first_piece; piece < wm->zone_count; ++piece) {
      if (enter(*index, piece)) continue;
      // Out of room, the index is built anew from the list as it stands (the pieces left and the
      // examined zone, cut, with them), or else the plain search goes on from here.
      if (build(*index)) break;
      wm->zone_list[i] = wm->zone_list[wm->zone_count - 1];
      --wm->zone_count;
      return i;
    }
    index->position[index->handle[i]] = wm_zone_index::dead;
    const uint64_t last = wm->zone_count - 1;
    wm->zone_list[i] = wm->zone_list[last];
    index->handle[i] = index->handle[last];
    if (last != i) index->position[index->handle[i]] = uint32_t(i);
    --wm->zone_count;
  }
  return wm->zone_count;
}
