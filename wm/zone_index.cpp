#include "zone_index.h"

#include "zone.h"
#include "zone_scan.h"

// What the index rests on: once the de-overlap has passed a zone (found nothing overlapping it), no
// zone of the list overlaps it ever after, since every later zone is a piece of one that was
// there then. So only the zones from the examined one on are kept in the index, and among them the
// examined one has the lowest position, a piece appended the highest, and the last zone, moved
// into the examined one's place, goes from the highest to the lowest. Each cell keeps its zones in
// a chain ordered by position, changed only at its ends; the first overlapping zone of a chain is
// the lowest of that cell. Zones that reach into many cells (a window's redraw, the screen) are
// kept in one chain of their own, searched every time.
struct wm_zone_index {
  struct node {
    int16_t left, top, right, bottom;
    uint32_t position;  // of the zone in the list
    uint32_t previous, next;
  };
  struct chain {
    uint32_t first, last;
  };
  static constexpr uint32_t end = 0xffffffffu;
  static constexpr uint32_t cell_capacity = 1u << 14;
  static constexpr uint32_t node_capacity = 1u << 17;
  // A zone that reaches into more cells than this goes into the chain of large zones.
  static constexpr uint32_t large_cells = 64;

  chain cells[cell_capacity + 1];  // the last one holds the large zones
  node nodes[node_capacity];
  uint32_t free_node;   // a chain of nodes given back
  uint32_t node_count;  // nodes ever handed out since the last build
  uint32_t columns, rows;
  uint8_t column_shift, row_shift;
};

namespace {

using node = wm_zone_index::node;
using chain = wm_zone_index::chain;
constexpr uint32_t end = wm_zone_index::end;
constexpr uint64_t index_pages = (sizeof(wm_zone_index) + wm_page_size - 1) / wm_page_size;

uint8_t shift_for(uint64_t length) {
  uint8_t shift = 3;
  while (shift < 15 && (uint64_t{1} << shift) < length) ++shift;
  return shift;
}

// The chains a zone is in: a span of cells, or the chain of large zones.
struct cell_span {
  uint32_t first_column, last_column, first_row, last_row;
  bool large;
  uint64_t count() const {
    return uint64_t(last_column - first_column + 1) * (last_row - first_row + 1);
  }
};

// The cells of the pixels a zone covers. A zone of width 0 at x still overlaps a zone that spans x
// on both sides (the overlap test is on its edges), so it stands in the column of x; the same for
// a height of 0.
cell_span cells_of(const wm_zone_index& index, const wm_zone_entry& zone) {
  const int32_t right = zone.width > 0 ? zone.x + zone.width - 1 : zone.x;
  const int32_t bottom = zone.height > 0 ? zone.y + zone.height - 1 : zone.y;
  cell_span span{uint32_t(zone.x) >> index.column_shift, uint32_t(right) >> index.column_shift,
                 uint32_t(zone.y) >> index.row_shift, uint32_t(bottom) >> index.row_shift, false};
  span.large = span.count() > wm_zone_index::large_cells;
  return span;
}

// Calls visit with each chain of a zone.
template <typename Visit>
bool each_chain(wm_zone_index& index, const cell_span& span, Visit visit) {
  if (span.large) return visit(index.cells[index.columns * index.rows]);
  for (uint32_t row = span.first_row; row <= span.last_row; ++row) {
    for (uint32_t column = span.first_column; column <= span.last_column; ++column) {
      if (!visit(index.cells[row * index.columns + column])) return false;
    }
  }
  return true;
}

// Cells about the size of the average zone, so that most zones reach into one to four of them,
// and not many more cells than zones, so that clearing them costs what the zones cost.
void choose_grid(wm_zone_index& index, uint64_t from) {
  const uint64_t count = wm->zone_count - from;
  uint64_t width_sum = 0, height_sum = 0;
  for (uint64_t i = from; i < wm->zone_count; ++i) {
    width_sum += uint64_t(wm->zone_list[i].width);
    height_sum += uint64_t(wm->zone_list[i].height);
  }
  // The list ends up tiling the damage, with zones about as large as the screen shared among them.
  uint64_t share =
      uint64_t(wm->canvas.width) * uint64_t(wm->canvas.height) / (count != 0 ? count : 1);
  uint64_t side = 1;
  while ((side + 1) * (side + 1) <= share) ++side;
  const uint64_t width = count != 0 ? width_sum / count : 0;
  const uint64_t height = count != 0 ? height_sum / count : 0;
  index.column_shift = shift_for(width < side ? width : side);
  index.row_shift = shift_for(height < side ? height : side);
  const uint64_t limit =
      2 * count + 64 < wm_zone_index::cell_capacity ? 2 * count + 64 : wm_zone_index::cell_capacity;
  const auto span = [](int32_t length, uint8_t shift) {
    return length > 0 ? ((uint32_t(length) - 1) >> shift) + 1 : 1;
  };
  // Coarser cells when the zones would take more nodes than half the index holds (the rest is for
  // the pieces), down to one cell over the screen.
  for (;;) {
    index.columns = span(wm->canvas.width, index.column_shift);
    index.rows = span(wm->canvas.height, index.row_shift);
    const uint64_t nodes =
        count * ((width >> index.column_shift) + 1) * ((height >> index.row_shift) + 1);
    const bool fits =
        uint64_t(index.columns) * index.rows <= limit && nodes <= wm_zone_index::node_capacity / 2;
    if (fits || (index.columns == 1 && index.rows == 1)) break;
    if (index.rows == 1 || (index.columns > 1 && index.column_shift <= index.row_shift)) {
      ++index.column_shift;
    } else {
      ++index.row_shift;
    }
  }
}

uint32_t take_node(wm_zone_index& index) {
  const uint32_t fresh = index.free_node;
  if (fresh != end) {
    index.free_node = index.nodes[fresh].next;
    return fresh;
  }
  return index.node_count < wm_zone_index::node_capacity ? index.node_count++ : end;
}

void give_node(wm_zone_index& index, uint32_t slot) {
  index.nodes[slot].next = index.free_node;
  index.free_node = slot;
}

void link_last(wm_zone_index& index, chain& c, uint32_t slot) {
  node& n = index.nodes[slot];
  n.previous = c.last;
  n.next = end;
  if (c.last != end) {
    index.nodes[c.last].next = slot;
  } else {
    c.first = slot;
  }
  c.last = slot;
}

void link_first(wm_zone_index& index, chain& c, uint32_t slot) {
  node& n = index.nodes[slot];
  n.previous = end;
  n.next = c.first;
  if (c.first != end) {
    index.nodes[c.first].previous = slot;
  } else {
    c.last = slot;
  }
  c.first = slot;
}

uint32_t unlink_first(wm_zone_index& index, chain& c) {
  const uint32_t slot = c.first;
  c.first = index.nodes[slot].next;
  if (c.first != end) {
    index.nodes[c.first].previous = end;
  } else {
    c.last = end;
  }
  return slot;
}

uint32_t unlink_last(wm_zone_index& index, chain& c) {
  const uint32_t slot = c.last;
  c.last = index.nodes[slot].previous;
  if (c.last != end) {
    index.nodes[c.last].next = end;
  } else {
    c.first = end;
  }
  return slot;
}

// Enters the zone at a position of the list, the highest so far, at the end of its chains; false
// when the index is full.
bool enter(wm_zone_index& index, uint64_t position) {
  const wm_zone_entry& zone = wm->zone_list[position];
  return each_chain(index, cells_of(index, zone), [&](chain& c) {
    const uint32_t slot = take_node(index);
    if (slot == end) return false;
    index.nodes[slot] = {zone.x,
                         zone.y,
                         int16_t(zone.x + zone.width),
                         int16_t(zone.y + zone.height),
                         uint32_t(position),
                         end,
                         end};
    link_last(index, c, slot);
    return true;
  });
}

// Takes the zone at the lowest position out of its chains, where it comes first.
void leave(wm_zone_index& index, const wm_zone_entry& zone) {
  each_chain(index, cells_of(index, zone), [&](chain& c) {
    give_node(index, unlink_first(index, c));
    return true;
  });
}

// Moves the zone at the highest position, last in its chains, to a new lowest position.
void move_to_front(wm_zone_index& index, const wm_zone_entry& zone, uint64_t position) {
  each_chain(index, cells_of(index, zone), [&](chain& c) {
    const uint32_t slot = unlink_last(index, c);
    index.nodes[slot].position = uint32_t(position);
    link_first(index, c, slot);
    return true;
  });
}

// Enters the zones from position from on afresh; false when they do not fit.
bool build(wm_zone_index& index, uint64_t from) {
  choose_grid(index, from);
  const uint32_t chain_count = index.columns * index.rows + 1;
  for (uint32_t c = 0; c < chain_count; ++c) index.cells[c] = {end, end};
  index.free_node = end;
  index.node_count = 0;
  for (uint64_t i = from; i < wm->zone_count; ++i) {
    if (!enter(index, i)) return false;
  }
  return true;
}

// The lowest position in a chain, below best and other than skip, of a zone that overlaps the
// rectangle; best if there is none.
uint64_t search(const wm_zone_index& index, const chain& c, const wm_zone_entry& a, int32_t right,
                int32_t bottom, uint64_t skip, uint64_t best) {
  for (uint32_t slot = c.first; slot != end;) {
    const node& b = index.nodes[slot];
    if (b.position >= best) break;
    if (right > b.left && bottom > b.top && b.right > a.x && b.bottom > a.y && b.position != skip) {
      return b.position;
    }
    slot = b.next;
  }
  return best;
}

// The first zone of the list, other than the one at position i, that overlaps it: the answer of
// wm_zone_first_overlap.
uint64_t first_overlap(wm_zone_index& index, uint64_t i) {
  const wm_zone_entry& zone = wm->zone_list[i];
  const cell_span span = cells_of(index, zone);
  // A zone over more cells than a scan of the list takes steps is searched by the scan.
  if (span.count() > wm->zone_count / 8) return wm_zone_first_overlap_after(zone, i);
  const int32_t right = zone.x + zone.width, bottom = zone.y + zone.height;
  uint64_t best = search(index, index.cells[index.columns * index.rows], zone, right, bottom, i,
                         wm->zone_count);
  for (uint32_t row = span.first_row; row <= span.last_row; ++row) {
    for (uint32_t column = span.first_column; column <= span.last_column; ++column) {
      best = search(index, index.cells[row * index.columns + column], zone, right, bottom, i, best);
    }
  }
  return best;
}

}  // namespace

uint64_t wm_zone_index_pages() {
  return index_pages;
}

void wm_zone_index_reserve() {
  if (wm->zone_index != nullptr || wm->zone_count < wm_zone_index_threshold) return;
  wm->zone_index = static_cast<wm_zone_index*>(std_memory_alloc(index_pages));
}

uint64_t wm_zone_index_substract() {
  wm_zone_index* index = wm->zone_index;
  if (index == nullptr || !build(*index, 0)) return 0;
  uint64_t i = 0;
  while (i < wm->zone_count) {
    const uint64_t j = first_overlap(*index, i);
    leave(*index, wm->zone_list[i]);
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
    bool entered = true;
    for (uint64_t piece = first_piece; entered && piece < wm->zone_count; ++piece) {
      if (enter(*index, piece)) continue;
      // Out of room, the index is built anew from the zones after the examined one (the pieces
      // left among them), or else the plain search goes on from here.
      entered = false;
      if (!build(*index, i + 1)) {
        wm->zone_list[i] = wm->zone_list[wm->zone_count - 1];
        --wm->zone_count;
        return i;
      }
    }
    const uint64_t last = wm->zone_count - 1;
    if (last != i) move_to_front(*index, wm->zone_list[last], i);
    wm->zone_list[i] = wm->zone_list[last];
    --wm->zone_count;
  }
  return wm->zone_count;
}
