// "3d": a wireframe of the OBJ file named on the command line, turning for ever. Each picture is
// drawn off-screen and then copied into the window whole, since the window manager may read the
// window's pixels at any moment.
#include "clients/3d/obj_model.h"
#include "clients/3d/turning.h"
#include "clients/lib/argument_path.h"
#include "clients/lib/client.h"
#include "clients/lib/decor.h"
#include "clients/lib/line_text.h"
#include "clients/lib/placement.h"
#include "platform/libstd.h"

namespace {

constexpr uint16_t window_width = 360;
constexpr uint16_t window_height = 320;
constexpr uint64_t largest_file = 4 << 20;
constexpr uint64_t frame_pause = 1;      // one tick: sixty a second, the redraws keeping it lively
constexpr double step = 0.02;            // radians a frame about the vertical axis
constexpr double tilt_ratio = 0.37;      // the horizontal axis turns slower, so all sides show
constexpr double viewer_distance = 3.0;  // from the model's centre, in model radii

constexpr uint32_t colour_body = 0xff101418;
constexpr uint32_t colour_wire = 0xff7cf0a0;
constexpr uint32_t colour_text = 0xffd0d0d0;

const client_decor decor = {"3d", 2, {client_control::close}};

// Reads the model; the refusal says why there is none to show.
obj_refusal load(obj_model& model, const char* path) {
  std_file* file = libstd::fopen(path, 0);
  if (file == nullptr) return {"cannot read the file", 0};
  const uint64_t size = file->size < largest_file ? file->size : largest_file;
  char* text = static_cast<char*>(libstd::malloc(size + 1));
  const uint64_t read = text != nullptr ? libstd::fread(file, text, size) : 0;
  libstd::fclose(file);
  if (text == nullptr) return {"no memory for the file", 0};
  const obj_refusal refusal = obj_parse(model, text, read);
  libstd::free(text);
  obj_normalise(model);
  return refusal;
}

// A projected coordinate as a pixel position. Every vertex lies within the unit sphere, so the
// value is always on or near the canvas; the bounds keep the conversion defined whatever it is.
int32_t pixel_position(double value) {
  constexpr double bound = 1 << 20;
  if (!(value >= -bound)) return -(1 << 20);
  if (!(value <= bound)) return 1 << 20;
  return static_cast<int32_t>(value);
}

struct projected {
  int32_t x, y;
};

void draw_model(client_window& canvas, const obj_model& model, projected* points, double angle) {
  const double sy = turning_sine(angle), cy = turning_cosine(angle);
  const double sx = turning_sine(angle * tilt_ratio), cx = turning_cosine(angle * tilt_ratio);
  const int32_t body = canvas.height - client_header_height;
  const double scale = (canvas.width < body ? canvas.width : body) * 1.1;
  const double centre_x = canvas.width / 2.0;
  const double centre_y = client_header_height + body / 2.0;
  for (uint32_t i = 0; i < model.vertex_count; ++i) {
    const obj_vertex& v = model.vertices[i];
    const double x1 = v.x * cy + v.z * sy;
    const double z1 = -v.x * sy + v.z * cy;
    const double y2 = v.y * cx - z1 * sx;
    const double z2 = v.y * sx + z1 * cx;
    const double depth = z2 + viewer_distance;  // at least 2, as every vertex is within 1
    points[i] = {pixel_position(centre_x + x1 / depth * scale),
                 pixel_position(centre_y - y2 / depth * scale)};
  }
  for (uint32_t i = 0; i < model.edge_count; ++i) {
    const projected a = points[model.edges[i].a];
    const projected b = points[model.edges[i].b];
    client_line(canvas, a.x, a.y, b.x, b.y, colour_wire);
  }
}

void copy_picture(client_window& window, const client_window& canvas) {
  const uint64_t first = uint64_t{client_header_height} * window.width;
  const uint64_t count = uint64_t{window.width} * window.height;
  for (uint64_t i = first; i < count; ++i) window.pixels[i] = canvas.pixels[i];
}

// True when the close control was clicked.
bool closed(client_window& window, client_control& pressed) {
  for (client_event event = client_event_next(); event.kind != client_event_kind::none;
       event = client_event_next()) {
    if (event.kind != client_event_kind::button) continue;
    int16_t x = -1, y = -1;
    client_window_pointer(window, x, y);
    if (client_decor_click(window, decor, pressed, event.button, x, y) == client_control::close) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" void _entry(uint64_t length, char* text) {
  const char* path = client_argument_path(length, text);

  auto* model = static_cast<obj_model*>(libstd::calloc(sizeof(obj_model)));
  auto* points =
      static_cast<projected*>(libstd::calloc(sizeof(projected) * obj_model::most_vertices));
  auto* picture =
      static_cast<uint32_t*>(libstd::calloc(uint64_t{window_width} * window_height * 4));
  client_window window;
  if (model == nullptr || points == nullptr || picture == nullptr ||
      !client_window_open_placed(window, window_width, window_height)) {
    libstd::exit();
  }
  const obj_refusal refusal = load(*model, path);
  client_window canvas;
  canvas.pixels = picture;
  canvas.width = window.width;
  canvas.height = window.height;
  client_decor_attach(window, decor);

  bool active = client_window_has(window, WM_OBJECT_FLAG_ACTIVE);
  client_decor_draw(window, decor, active);
  client_control pressed = client_control::none;
  for (double angle = 0;; angle += step) {
    if (closed(window, pressed)) break;
    if (client_window_has(window, WM_OBJECT_FLAG_ACTIVE) != active) {
      active = !active;
      client_decor_draw(window, decor, active);
    }
    client_fill(canvas, 0, 0, canvas.width, canvas.height, colour_body);
    if (refusal.reason == nullptr) {
      draw_model(canvas, *model, points, angle);
    } else {
      line_text line;
      line.add(refusal.reason);
      if (refusal.line != 0) line.add(" on line ").add_unsigned(refusal.line);
      line.add(": ").add(path);
      client_text(canvas, 8, client_header_height + 8, line.bytes, line.length, colour_text);
    }
    copy_picture(window, canvas);
    client_window_flush(window);
    libstd::sleep(frame_pause);
  }
  client_window_release(window);
  libstd::exit();
}
