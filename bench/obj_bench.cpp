// Reading models for the "3d" viewer: a real-size model (a torus as large as the viewer takes,
// written as exporters write it, with texture and normal indices) and 4 MiB of faces
// over it, read by the viewer's reader and, as the reference measured in the same run, by
// tinyobjloader. The reader also builds the model's edges, which the reference does not.
#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "clients/3d/obj_model.h"

namespace {

// As large as the viewer takes: 2704 vertices, 5408 triangles, 8112 edges.
constexpr int rings = 52, segments = 52;
// A lower bound: whole blocks of faces are appended until the text reaches 4,194,304 bytes, so it
// may run over by part of a block.
constexpr size_t four_mib = 4 << 20;

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// Writes one position, one texture coordinate and one normal for each grid point, so a single
// index serves for all three in a face. The tube has radius 0.3 around a circle of radius 1, which
// puts r between 0.7 and 1.3.
std::string torus_vertices() {
  std::string text = "# a torus\nmtllib torus.mtl\no torus\n";
  for (int ring = 0; ring < rings; ++ring) {
    for (int segment = 0; segment < segments; ++segment) {
      const double u = 2 * M_PI * ring / rings, v = 2 * M_PI * segment / segments;
      const double r = 1 + 0.3 * std::cos(v);
      text += "v " + number(r * std::cos(u)) + " " + number(0.3 * std::sin(v)) + " " +
              number(r * std::sin(u)) + "\n";
      text += "vt " + number(static_cast<double>(ring) / rings) + " " +
              number(static_cast<double>(segment) / segments) + "\n";
      text += "vn " + number(std::cos(v) * std::cos(u)) + " " + number(std::sin(v)) + " " +
              number(std::cos(v) * std::sin(u)) + "\n";
    }
  }
  return text + "usemtl stone\ns 1\n";
}

// Splits each grid square into two triangles along the diagonal from a to c, giving 2 * 52 * 52 =
// 5408 faces.
std::string torus_faces() {
  std::string text;
  auto corner = [](int ring, int segment) {
    // OBJ indices start at 1, and the remainders close the torus on itself: ring 51, segment 52
    // becomes 51 * 52 + 0 + 1 = 2653, and ring 52, segment 0 becomes 1 again.
    const std::string index = std::to_string(ring % rings * segments + segment % segments + 1);
    return index + "/" + index + "/" + index;
  };
  for (int ring = 0; ring < rings; ++ring) {
    for (int segment = 0; segment < segments; ++segment) {
      const std::string a = corner(ring, segment), b = corner(ring + 1, segment),
                        c = corner(ring + 1, segment + 1), d = corner(ring, segment + 1);
      text += "f " + a + " " + b + " " + c + "\nf " + a + " " + c + " " + d + "\n";
    }
  }
  return text;
}

// Both texts are built once, on the first call, and live until the program exits. The benchmarks
// call this ahead of their timed loops, so building is not measured.
const std::string& model_text(bool four_mib_of_faces) {
  static const std::string torus = torus_vertices() + torus_faces();
  static const std::string many_faces = [] {
    // The vertices appear once and the same faces repeat over them, so the larger text still
    // describes 2704 vertices and 8112 distinct edges.
    std::string text = torus_vertices();
    const std::string faces = torus_faces();
    while (text.size() < four_mib) text += faces;
    return text;
  }();
  return four_mib_of_faces ? many_faces : torus;
}

void read_with_ours(benchmark::State& state, bool four_mib_of_faces) {
  const std::string& text = model_text(four_mib_of_faces);
  // One allocation serves all iterations, but clearing the model happens inside the timed loop and
  // counts towards the result.
  auto model = std::make_unique<obj_model>();
  for (auto _ : state) {
    *model = {};
    obj_parse(*model, text.data(), text.size());
    benchmark::DoNotOptimize(model->edge_count);
  }
  // Each edge is shared by two triangles, so 5408 * 3 / 2 = 8112 edges, or three for each vertex.
  // Both texts must pass, which means that repeated faces may not add edges.
  if (model->vertex_count != rings * segments || model->edge_count != 3 * rings * segments) {
    state.SkipWithError("the torus was read wrongly");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void read_with_tinyobjloader(benchmark::State& state, bool four_mib_of_faces) {
  const std::string& text = model_text(four_mib_of_faces);
  tinyobj::ObjReaderConfig config;
  // The faces are triangles already, so the reference has nothing to split.
  config.triangulate = false;
  for (auto _ : state) {
    tinyobj::ObjReader reader;
    reader.ParseFromString(text, "", config);
    benchmark::DoNotOptimize(reader.GetAttrib().vertices.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The names must have the form model/reader, with the readers called "ours" and "tinyobjloader",
// because RatioReporter splits them at the slash and looks up those two words.
BENCHMARK_CAPTURE(read_with_ours, torus, false)->Name("torus/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_with_tinyobjloader, torus, false)
    ->Name("torus/tinyobjloader")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_with_ours, faces, true)
    ->Name("4MiB_of_faces/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_with_tinyobjloader, faces, true)
    ->Name("4MiB_of_faces/tinyobjloader")
    ->Unit(benchmark::kMillisecond);

// The console output, then for each model the reader's time over the reference's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Skips aggregates such as means, and runs without iterations, which have no time to
      // compare. With repetitions, the last one overwrites those before it.
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const std::string name = run.benchmark_name();
      const size_t slash = name.find('/');
      times_[name.substr(0, slash)][name.substr(slash + 1)] = run.GetAdjustedRealTime();
    }
  }
  void print_ratios() const {
    for (const auto& [model, readers] : times_) {
      // A filter on the command line may have left out one of the two readers, and then there is
      // no ratio. Times of 2 ms and 8 ms would print 0.25, so a value below 1 means that the
      // viewer's reader is faster.
      if (!readers.count("ours") || !readers.count("tinyobjloader")) continue;
      std::printf("%s: ours / tinyobjloader = %.2f\n", model.c_str(),
                  readers.at("ours") / readers.at("tinyobjloader"));
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
