#include "zone_index.h"

#include <immintrin.h>

#include "cpu.h"
#include "zone.h"
#include "zone_cut.h"
#include "zone_scan.h"

// What the index rests on. Once the de-overlap has passed a zone (found nothing overlapping it), no
// zone of the list overlaps it ever after, since every later zone is a piece of one that was
// there then; so the index holds only the zones after the examined one. Each of those stays at the
// position where it entered the list until it is examined: only the last zone moves, into the
// examined one's place, and is examined there at once.
//
// The zones the de-overlap cuts an examined zone A against, and those it then cuts A's pieces
// against, all overlap A. While the zone examined in A's place is a piece of A, nothing but pieces
// of A has been cut or appended, and those lie apart from one another. So the zones overlapping A
// (its candidates), gathered once from the grid, hold every first overlap of A's pieces in that
// place: the lowest position among the candidates a piece overlaps. Only a zone examined afresh
// (one of the list, or a piece an earlier zone left at the end of the list) reads the grid. A's
// pieces enter the grid only when the search moves on from A's place, and only those still in the
// list.
//
// A piece of a zone that was cut against the zone at position j overlaps no zone up to j: those
// before j did not overlap the zone it was cut from, and j does not overlap the piece. So the plain
// search, which a zone over many cells takes, starts after j.
struct wm_zone_index {
  static constexpr uint32_t lanes = 8;
  static constexpr uint32_t block_capacity = 1u << 14;
  static constexpr uint32_t cell_capacity = 1u << 14;
  static constexpr uint32_t candidate_capacity = 128;
  // A zone that reaches into more cells than this is kept in a cell of its own, which every search
  // reads, and is searched for by the plain search.
  static constexpr uint32_t large_cells = 64;
  // A cell holding more zones than this is left to the plain search. Every search afresh reads
  // the whole of its cells, so a crowd of overlapping zones in a few cells (a small screen, the
  // same rectangle damaged over and over) would cost the square of the list, where the plain
  // search finds a crowded zone's first overlap a few records on.
  static constexpr uint32_t crowded_cell = 1024;

  // The edges of eight zones of one cell, field by field, so that a vector compares them at once,
  // in one cache line.
  struct alignas(64) block {
    int16_t left[lanes], top[lanes], right[lanes], bottom[lanes];
  };
  // The entries of one cell lie in blocks side by side, with room behind them for pieces.
  struct cell {
    uint32_t first;     // block
    uint32_t count;     // entries
    uint32_t capacity;  // entries, a whole number of blocks
  };
  // Zones overlapping the one they were gathered for, field by field.
  struct candidates {
    int16_t left[candidate_capacity], top[candidate_capacity];
    int16_t right[candidate_capacity], bottom[candidate_capacity];
    int16_t position[candidate_capacity];
  };

  block blocks[block_capacity];
  uint16_t positions[block_capacity][lanes];  // in the list, of the zones of each block
  cell cells[cell_capacity + 1];              // the last one holds the large zones
  alignas(32) candidates candidate;
  // Each position's bound: for a piece, the position of the zone that the zone it was cut from was
  // cut against; 0 for a zone of the list as it was given.
  uint16_t bound[wm_zone_capacity];
  uint32_t candidate_count;
  uint32_t columns, rows;
  uint8_t column_shift, row_shift;
};

namespace {

using cell = wm_zone_index::cell;
using block = wm_zone_index::block;
constexpr uint32_t lanes = wm_zone_index::lanes;
constexpr uint64_t index_pages = (sizeof(wm_zone_index) + wm_page_size - 1) / wm_page_size;
// The lanes of a 256-bit vector.
constexpr uint32_t wide_lanes = 2 * lanes;
static_assert(wm_zone_index::candidate_capacity % wide_lanes == 0);
// Positions are kept in 16 bits; this one is none of them.
constexpr uint32_t no_position = 0xffff;
static_assert(wm_zone_capacity < no_position);

uint8_t shift_for(uint64_t length) {
  uint8_t shift = 3;
  while (shift < 15 && (uint64_t{1} << shift) < length) ++shift;
  return shift;
}

// The cells a zone is in: a span of them, or the cell of large zones.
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
__attribute__((always_inline)) inline cell_span cells_of(const wm_zone_index& index,
                                                         const wm_zone_entry& zone) {
  const int32_t right = zone.width > 0 ? zone.x + zone.width - 1 : zone.x;
  const int32_t bottom = zone.height > 0 ? zone.y + zone.height - 1 : zone.y;
  cell_span span{uint32_t(zone.x) >> index.column_shift, uint32_t(right) >> index.column_shift,
                 uint32_t(zone.y) >> index.row_shift, uint32_t(bottom) >> index.row_shift, false};
  span.large = span.count() > wm_zone_index::large_cells;
  return span;
}

uint32_t large_cell(const wm_zone_index& index) {
  return index.columns * index.rows;
}

// Calls visit with the number of each cell of a zone.
template <typename Visit>
bool each_cell(const wm_zone_index& index, const cell_span& span, Visit visit) {
  if (span.large) return visit(large_cell(index));
  for (uint32_t row = span.first_row; row <= span.last_row; ++row) {
    for (uint32_t column = span.first_column; column <= span.last_column; ++column) {
      if (!visit(row * index.columns + column)) return false;
    }
  }
  return true;
}

// The lanes of the block from entry `from` on that hold entries of a cell, one bit each.
uint32_t lanes_in_use(uint32_t count, uint32_t from) {
  const uint32_t left = count - from;
  return left >= lanes ? 0xffu : (1u << left) - 1;
}

// One bit per lane of a comparison's result.
uint32_t lane_bits(__m128i mask) {
  return uint32_t(_mm_movemask_epi8(_mm_packs_epi16(mask, _mm_setzero_si128())));
}

__m128i load(const void* lanes_at) {
  return _mm_load_si128(static_cast<const __m128i*>(lanes_at));
}

// The lanes of a block whose position is the one wanted.
uint32_t lanes_at(const wm_zone_index& index, uint32_t b, __m128i position) {
  return lane_bits(_mm_cmpeq_epi16(load(index.positions[b]), position));
}

void write_entry(wm_zone_index& index, uint32_t slot_block, uint32_t lane, int16_t left,
                 int16_t top, int16_t right, int16_t bottom, uint16_t position) {
  block& b = index.blocks[slot_block];
  b.left[lane] = left;
  b.top[lane] = top;
  b.right[lane] = right;
  b.bottom[lane] = bottom;
  index.positions[slot_block][lane] = position;
}

// Takes entry s out of a cell, its last entry taking its place.
void remove_entry(wm_zone_index& index, cell& from, uint32_t s) {
  const uint32_t last = --from.count;
  if (s == last) return;
  const block& b = index.blocks[from.first + last / lanes];
  const uint32_t lane = last % lanes;
  write_entry(index, from.first + s / lanes, s % lanes, b.left[lane], b.top[lane], b.right[lane],
              b.bottom[lane], index.positions[from.first + last / lanes][lane]);
}

// Enters the zone at a position in its cells; false when one of them is full.
bool enter(wm_zone_index& index, uint64_t position) {
  const wm_zone_entry& zone = wm->zone_list[position];
  return each_cell(index, cells_of(index, zone), [&](uint32_t c) {
    cell& into = index.cells[c];
    if (into.count == into.capacity) return false;
    const uint32_t s = into.count++;
    write_entry(index, into.first + s / lanes, s % lanes, zone.x, zone.y,
                int16_t(zone.x + zone.width), int16_t(zone.y + zone.height), uint16_t(position));
    return true;
  });
}

// Takes the zone entered under a position out of its cells.
void leave(wm_zone_index& index, const cell_span& span, uint64_t position) {
  const __m128i wanted = _mm_set1_epi16(int16_t(position));
  each_cell(index, span, [&](uint32_t c) {
    cell& from = index.cells[c];
    for (uint32_t k = 0; k < from.count; k += lanes) {
      const uint32_t bits =
          lanes_at(index, from.first + k / lanes, wanted) & lanes_in_use(from.count, k);
      if (bits != 0) {
        remove_entry(index, from, k + uint32_t(__builtin_ctz(bits)));
        return true;
      }
    }
    return true;
  });
}

// The edges a search compares against, one in every lane.
struct query {
  __m128i left, top, right, bottom;
  explicit query(const wm_zone_entry& zone)
      : left(_mm_set1_epi16(zone.x)),
        top(_mm_set1_epi16(zone.y)),
        right(_mm_set1_epi16(int16_t(zone.x + zone.width))),
        bottom(_mm_set1_epi16(int16_t(zone.y + zone.height))) {}
};

// Positions among the candidates are kept with their top bit flipped, so that a comparison of
// signed 16-bit lanes orders them and none comes above the one that stands for no position.
constexpr int16_t flipped(uint32_t position) {
  return int16_t(position ^ 0x8000u);
}

// Adds a zone of the index to the candidates.
void add_candidate(wm_zone_index& index, const block& b, uint32_t lane, uint16_t position) {
  wm_zone_index::candidates& c = index.candidate;
  const uint32_t k = index.candidate_count++;
  c.left[k] = b.left[lane];
  c.top[k] = b.top[lane];
  c.right[k] = b.right[lane];
  c.bottom[k] = b.bottom[lane];
  c.position[k] = flipped(position);
}

// Fills the lanes after the last candidate with a rectangle that overlaps nothing, so that a
// search reads whole vectors.
void close_candidates(wm_zone_index& index) {
  wm_zone_index::candidates& c = index.candidate;
  for (uint32_t k = index.candidate_count; k % wide_lanes != 0; ++k) {
    c.left[k] = c.top[k] = INT16_MAX;
    c.right[k] = c.bottom[k] = INT16_MIN;
    c.position[k] = flipped(no_position);
  }
}

// Adds the entries of a cell that overlap the query to the candidates, each zone once: from the
// cell where its overlap with the queried zone begins, which lies past the lower edges given.
// Takes the entry of the queried zone, entered under `own`, out of the cell. False when the
// candidates are full.
__attribute__((always_inline)) inline bool gather_cell(wm_zone_index& index, cell& from,
                                                       const query& q, __m128i past_left,
                                                       __m128i past_top, __m128i own,
                                                       uint32_t& lowest) {
  bool fits = true;
  uint32_t own_entry = no_position;
  for (uint32_t k = 0; k < from.count; k += lanes) {
    const uint32_t b = from.first + k / lanes;
    const block& entries = index.blocks[b];
    const __m128i left = load(entries.left), top = load(entries.top);
    const __m128i overlap =
        _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi16(q.right, left), _mm_cmpgt_epi16(q.bottom, top)),
                      _mm_and_si128(_mm_cmpgt_epi16(load(entries.right), q.left),
                                    _mm_cmpgt_epi16(load(entries.bottom), q.top)));
    const __m128i starts_here =
        _mm_and_si128(_mm_cmpgt_epi16(left, past_left), _mm_cmpgt_epi16(top, past_top));
    const uint32_t in_use = lanes_in_use(from.count, k);
    const uint32_t mine = lanes_at(index, b, own) & in_use;
    if (mine != 0) own_entry = k + uint32_t(__builtin_ctz(mine));
    uint32_t bits = lane_bits(_mm_and_si128(overlap, starts_here)) & in_use & ~mine;
    for (; bits != 0; bits &= bits - 1) {
      if (index.candidate_count == wm_zone_index::candidate_capacity) {
        fits = false;
        break;
      }
      const uint32_t lane = uint32_t(__builtin_ctz(bits));
      const uint16_t position = index.positions[b][lane];
      add_candidate(index, entries, lane, position);
      if (position < lowest) lowest = position;
    }
  }
  if (own_entry != no_position) remove_entry(index, from, own_entry);
  return fits;
}

// Gathers the candidates of a zone, every zone of the index that overlaps it, and takes the zone's
// own entries, entered under `own` (no_position when it is not in the index), out of its cells.
// Returns the lowest position among the candidates, no_position when there are none, and -1 when
// they do not fit.
int64_t gather(wm_zone_index& index, const wm_zone_entry& zone, const cell_span& span,
               uint32_t own) {
  const query q(zone);
  const __m128i anywhere = _mm_set1_epi16(INT16_MIN);
  const __m128i own_position = _mm_set1_epi16(int16_t(own));
  const __m128i nobody = _mm_set1_epi16(int16_t(no_position));
  index.candidate_count = 0;
  uint32_t lowest = no_position;
  bool fits =
      gather_cell(index, index.cells[large_cell(index)], q, anywhere, anywhere, nobody, lowest);
  for (uint32_t row = span.first_row; row <= span.last_row; ++row) {
    const __m128i past_top =
        row == span.first_row ? anywhere : _mm_set1_epi16(int16_t((row << index.row_shift) - 1));
    for (uint32_t column = span.first_column; column <= span.last_column; ++column) {
      const __m128i past_left = column == span.first_column
                                    ? anywhere
                                    : _mm_set1_epi16(int16_t((column << index.column_shift) - 1));
      fits &= gather_cell(index, index.cells[row * index.columns + column], q, past_left, past_top,
                          own_position, lowest);
    }
  }
  close_candidates(index);
  return fits ? int64_t{lowest} : -1;
}

// The lowest position among the candidates that overlap a zone; no_position when none does.
uint32_t first_candidate(const wm_zone_index& index, const wm_zone_entry& zone) {
  const wm_zone_index::candidates& c = index.candidate;
  const query q(zone);
  const __m128i none = _mm_set1_epi16(flipped(no_position));
  __m128i lowest = none;
  for (uint32_t k = 0; k < index.candidate_count; k += lanes) {
    const __m128i overlap =
        _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi16(q.right, load(c.left + k)),
                                    _mm_cmpgt_epi16(q.bottom, load(c.top + k))),
                      _mm_and_si128(_mm_cmpgt_epi16(load(c.right + k), q.left),
                                    _mm_cmpgt_epi16(load(c.bottom + k), q.top)));
    const __m128i found =
        _mm_or_si128(_mm_and_si128(overlap, load(c.position + k)), _mm_andnot_si128(overlap, none));
    lowest = _mm_min_epi16(lowest, found);
  }
  lowest = _mm_min_epi16(lowest, _mm_shuffle_epi32(lowest, _MM_SHUFFLE(1, 0, 3, 2)));
  lowest = _mm_min_epi16(lowest, _mm_shuffle_epi32(lowest, _MM_SHUFFLE(2, 3, 0, 1)));
  lowest = _mm_min_epi16(lowest, _mm_shufflelo_epi16(lowest, _MM_SHUFFLE(2, 3, 0, 1)));
  return uint32_t(uint16_t(_mm_cvtsi128_si32(lowest))) ^ 0x8000u;
}

__attribute__((target("avx2"), always_inline)) inline __m256i at(const int16_t* field) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(field));
}

// The same, sixteen candidates at a time.
__attribute__((target("avx2"))) uint32_t first_candidate_avx2(const wm_zone_index& index,
                                                              const wm_zone_entry& zone) {
  const wm_zone_index::candidates& c = index.candidate;
  const __m256i left = _mm256_set1_epi16(zone.x), top = _mm256_set1_epi16(zone.y);
  const __m256i right = _mm256_set1_epi16(int16_t(zone.x + zone.width));
  const __m256i bottom = _mm256_set1_epi16(int16_t(zone.y + zone.height));
  const __m256i none = _mm256_set1_epi16(flipped(no_position));
  __m256i lowest = none;
  for (uint32_t k = 0; k < index.candidate_count; k += wide_lanes) {
    const __m256i overlap =
        _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi16(right, at(c.left + k)),
                                          _mm256_cmpgt_epi16(bottom, at(c.top + k))),
                         _mm256_and_si256(_mm256_cmpgt_epi16(at(c.right + k), left),
                                          _mm256_cmpgt_epi16(at(c.bottom + k), top)));
    lowest = _mm256_min_epi16(lowest, _mm256_blendv_epi8(none, at(c.position + k), overlap));
  }
  __m128i folded =
      _mm_min_epi16(_mm256_castsi256_si128(lowest), _mm256_extracti128_si256(lowest, 1));
  folded = _mm_min_epi16(folded, _mm_shuffle_epi32(folded, _MM_SHUFFLE(1, 0, 3, 2)));
  folded = _mm_min_epi16(folded, _mm_shuffle_epi32(folded, _MM_SHUFFLE(2, 3, 0, 1)));
  folded = _mm_min_epi16(folded, _mm_shufflelo_epi16(folded, _MM_SHUFFLE(2, 3, 0, 1)));
  return uint32_t(uint16_t(_mm_cvtsi128_si32(folded))) ^ 0x8000u;
}

uint32_t span_of(int32_t length, uint8_t shift) {
  return length > 0 ? ((uint32_t(length) - 1) >> shift) + 1 : 1;
}

// Cells at least as wide and high as the zones are on average, so that a search reads the few
// cells about a zone; and coarser while a cell would hold fewer zones than a vector compares.
void choose_grid(wm_zone_index& index, uint64_t from) {
  const uint64_t count = wm->zone_count - from;
  uint64_t width_sum = 0, height_sum = 0;
  for (uint64_t i = from; i < wm->zone_count; ++i) {
    width_sum += uint64_t(wm->zone_list[i].width);
    height_sum += uint64_t(wm->zone_list[i].height);
  }
  const uint64_t width = count != 0 ? width_sum / count : 0;
  const uint64_t height = count != 0 ? height_sum / count : 0;
  index.column_shift = shift_for(width);
  index.row_shift = shift_for(height);
  const uint64_t screen = uint64_t(wm->canvas.width) * uint64_t(wm->canvas.height);
  // A zone reaches into a cell when it lies within its own size of it.
  const auto zones_per_cell = [&] {
    return count * (width + (uint64_t{1} << index.column_shift)) *
           (height + (uint64_t{1} << index.row_shift)) / (screen != 0 ? screen : 1);
  };
  while (zones_per_cell() < lanes && (span_of(wm->canvas.width, index.column_shift) > 1 ||
                                      span_of(wm->canvas.height, index.row_shift) > 1)) {
    if (index.column_shift <= index.row_shift) {
      ++index.column_shift;
    } else {
      ++index.row_shift;
    }
  }
}

// Coarser cells, the narrower side first.
void coarsen(wm_zone_index& index) {
  if (index.rows == 1 || (index.columns > 1 && index.column_shift <= index.row_shift)) {
    ++index.column_shift;
  } else {
    ++index.row_shift;
  }
}

// Room in a cell beyond the entries it starts with, for the pieces that come to lie there, in
// whole blocks.
uint32_t blocks_for(uint32_t count) {
  return (count + count / 2 + lanes) / lanes;
}

// Enters the zones from position from on afresh; false when they do not fit or crowd a cell.
bool build(wm_zone_index& index, uint64_t from) {
  choose_grid(index, from);
  // Not many more cells than zones, so that setting them up costs what the zones cost.
  const uint64_t limit = 2 * (wm->zone_count - from) + 64;
  for (;;) {
    index.columns = span_of(wm->canvas.width, index.column_shift);
    index.rows = span_of(wm->canvas.height, index.row_shift);
    const uint32_t cell_count = index.columns * index.rows + 1;
    if (cell_count <= limit && cell_count <= wm_zone_index::cell_capacity + 1) {
      for (uint32_t c = 0; c < cell_count; ++c) index.cells[c].count = 0;
      for (uint64_t i = from; i < wm->zone_count; ++i) {
        each_cell(index, cells_of(index, wm->zone_list[i]), [&](uint32_t c) {
          ++index.cells[c].count;
          return true;
        });
      }
      for (uint32_t c = 0; c < cell_count; ++c) {
        if (index.cells[c].count > wm_zone_index::crowded_cell) return false;
      }
      uint64_t first = 0;
      for (uint32_t c = 0; c < cell_count; ++c) {
        cell& place = index.cells[c];
        const uint32_t blocks = blocks_for(place.count);
        place = {uint32_t(first), 0, blocks * lanes};
        first += blocks;
      }
      if (first <= wm_zone_index::block_capacity) break;
    }
    if (index.columns == 1 && index.rows == 1) return false;
    coarsen(index);
  }
  for (uint64_t i = from; i < wm->zone_count; ++i) enter(index, i);
  return true;
}

// The first zone after position i that overlaps the zone there, by the plain search from its bound
// on.
uint64_t first_after_bound(const wm_zone_index& index, uint64_t i) {
  const uint64_t bound = index.bound[i];
  return wm_zone_first_overlap_from(wm->zone_list[i], i, (bound > i ? bound : i) + 1);
}

// How the zone in the examined place is searched for.
enum class search { afresh, candidates, plain };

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
  for (uint64_t i = 0; i < wm->zone_count; ++i) index->bound[i] = 0;
  const bool avx2 = wm_cpu_avx2();
  uint64_t i = 0;
  uint64_t entered_as = 0;  // the position under which the zone at i is in the index, if it is
  bool entered = true;
  bool full = false;  // whether a cell ran out of room
  search way = search::afresh;
  uint64_t pieces_from = 0;   // the zones from here on are pieces of the one searched afresh
  uint64_t pending_from = 0;  // the zones from here on are not in the index
  while (i < wm->zone_count) {
    if (full) {
      // The index is built anew from the zones after the examined one, or else the plain search
      // goes on from here.
      if (!build(*index, i + 1)) return i;
      full = false;
      entered = false;
      pending_from = wm->zone_count;
    }
    const wm_zone_entry& zone = wm->zone_list[i];
    const cell_span span = cells_of(*index, zone);
    uint64_t j = wm->zone_count;
    if (way == search::afresh) {
      pieces_from = pending_from = wm->zone_count;
      int64_t lowest = -1;
      if (span.large) {
        if (entered) leave(*index, span, entered_as);
      } else {
        lowest = gather(*index, zone, span, entered ? uint32_t(entered_as) : no_position);
      }
      way = lowest < 0 ? search::plain : search::candidates;
      j = lowest < 0 ? first_after_bound(*index, i) : uint64_t(lowest);
    } else {
      if (entered) leave(*index, span, entered_as);
      if (way == search::plain) {
        j = first_after_bound(*index, i);
      } else {
        j = avx2 ? first_candidate_avx2(*index, zone) : first_candidate(*index, zone);
      }
    }
    if (j >= wm->zone_count) {
      // The pieces still in the list enter the index, but for the one examined next.
      ++i;
      for (uint64_t piece = pending_from; piece < wm->zone_count && !full; ++piece) {
        if (piece != i && !enter(*index, piece)) full = true;
      }
      entered = i < pending_from;
      entered_as = i;
      pending_from = wm->zone_count;
      way = search::afresh;
      continue;
    }
    if (!wm_zone_room(wm_zone_split_pieces)) {
      wm_zone_collapse();
      return wm->zone_count;
    }
    const uint64_t first_piece = wm->zone_count;
    const wm_zone_entry& against = wm->zone_list[j];
    wm_zone_split_out(i, against.x, against.y, against.width, against.height,
                      [&](uint64_t place, const wm_zone_entry&, bool piece) {
                        index->bound[place] = piece ? uint16_t(j) : index->bound[first_piece - 1];
                      });
    // The last piece is examined in the cut zone's place at once. Without pieces the last zone of
    // the list comes there: a piece of the same zone, or else a zone to be searched afresh. Either
    // way it was the last record, where the count now points.
    const uint64_t last = wm->zone_count;
    entered = last < first_piece && last < pending_from;
    entered_as = last;
    if (last < pieces_from) way = search::afresh;
    if (pending_from > wm->zone_count) pending_from = wm->zone_count;
  }
  return wm->zone_count;
}
