/*
 * Feeds OBJ text to the parser and checks the vertices and the edge list it leaves in the model,
 * then how a parsed model is centred and scaled. Faces are kept only as their edges, each stored
 * once however many faces share it. A malformed line is skipped on its own, while a number that a
 * float can't hold refuses the whole text with a reason and a line. A table of small texts covers
 * the line rules, and a large grid fills the edge list to its capacity.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "clients/3d/obj_model.h"

namespace {

// The refusal that obj_parse returns is dropped here, so tests that need it call obj_parse
// themselves.
std::unique_ptr<obj_model> parse(const std::string& text) {
  auto model = std::make_unique<obj_model>();
  *model = {};
  obj_parse(*model, text.data(), text.size());
  return model;
}

// Pairs are taken as stored, with zero-based indices. The set drops repeats, so comparing its size
// with edge_count shows whether the model holds an edge twice. Expected pairs put the smaller
// index first, as the parser does whichever way a face runs.
std::set<std::pair<uint32_t, uint32_t>> edges_of(const obj_model& model) {
  std::set<std::pair<uint32_t, uint32_t>> edges;
  for (uint32_t i = 0; i < model.edge_count; ++i)
    edges.insert({model.edges[i].a, model.edges[i].b});
  return edges;
}

TEST(ObjModel, ACubeOfQuadsHasEightCornersAndTwelveEdgesEachOnce) {
  const auto model = parse(
      "# a cube\n"
      "o cube\n"
      "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
      "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
      "vn 0 0 1\n"
      "f 1 2 3 4\nf 5/1/1 6/2/1 7/3/1 8/4/1\n"
      "f 1//1 2//1 6//1 5//1\r\nf -5 -6 -2 -1\n"
      "f 1 4 8 5\nf 2 3 7 6\n");
  EXPECT_EQ(model->vertex_count, 8u);
  // Six faces of four sides make 24 sides, and each edge is shared by two faces.
  EXPECT_EQ(model->edge_count, 12u);
  EXPECT_EQ(edges_of(*model).size(), 12u);
  // Negative indices count back from the latest vertex: with eight read, -5 is index 3 and -1 is
  // index 7, and the side closing that face joins them.
  EXPECT_TRUE(edges_of(*model).count({3, 7})) << "from the face with negative indices";
}

TEST(ObjModel, NumbersInEveryNotationAndBadFacesLeftOut) {
  const auto model = parse("v 1.5 -2e1 +.25\nv 0 0 0\nv 1 1\nf 1 2 9\nf 1 2\nfoo 1 2\n");
  // A vertex left out takes no index, so later faces count only the vertices that were kept.
  ASSERT_EQ(model->vertex_count, 2u) << "the vertex with two coordinates is left out";
  EXPECT_FLOAT_EQ(model->vertices[0].x, 1.5f);
  EXPECT_FLOAT_EQ(model->vertices[0].y, -20.0f);
  EXPECT_FLOAT_EQ(model->vertices[0].z, 0.25f);
  EXPECT_EQ(edges_of(*model), (std::set<std::pair<uint32_t, uint32_t>>{{0, 1}}))
      << "the face with index 9 is dropped, the two-corner face gives one edge";
}

TEST(ObjModel, NormalisingCentresTheModelWithinTheUnitSphere) {
  auto model = parse("v 10 10 10\nv 14 10 10\nv 10 13 10\n");
  obj_normalise(*model);
  float largest = 0;
  for (uint32_t i = 0; i < model->vertex_count; ++i) {
    const obj_vertex& v = model->vertices[i];
    largest = std::max(largest, v.x * v.x + v.y * v.y + v.z * v.z);
  }
  EXPECT_NEAR(largest, 1.0f, 1e-5);
  // The centre is the middle of the extent, not the mean of the vertices. For x that is 12, and
  // with y centred at 11.5 each corner lies 2.5 away, so the two values become -0.8 and 0.8. The
  // mean, about 11.33, would not make them cancel.
  EXPECT_NEAR(model->vertices[1].x + model->vertices[0].x, 0.0f, 1e-5) << "x centred";
}

}  // namespace

namespace {

using Vertices = std::vector<std::array<float, 3>>;
using Edges = std::set<std::pair<uint32_t, uint32_t>>;

// A model's text line by line: what is kept, what is left out, what refuses the whole model.
struct ObjCase {
  const char* name;
  // The case doesn't own its text, so the characters must outlive the test run.
  const char* text;
  Vertices vertices;
  Edges edges;
  // Lines count from 1, which leaves 0 free to mean that nothing was refused.
  uint64_t refused_on_line;  // 0: read
  // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
  // raw bytes.
  friend void PrintTo(const ObjCase& c, std::ostream* out) { *out << c.name; }
};

const char* const triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
const Vertices triangle_vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
// The last pair comes from the side that closes the face, from the third corner back to the first.
const Edges triangle_edges = {{0, 1}, {1, 2}, {0, 2}};

std::string with_triangle(const char* face) {
  return std::string(triangle) + face;
}

class ObjLines : public testing::TestWithParam<ObjCase> {};

TEST_P(ObjLines, KeepLeaveOutOrRefuse) {
  const ObjCase& c = GetParam();
  auto model = std::make_unique<obj_model>();
  *model = {};
  const std::string text = c.text;
  const obj_refusal refusal = obj_parse(*model, text.data(), text.size());

  EXPECT_EQ(refusal.reason != nullptr, c.refused_on_line != 0);
  EXPECT_EQ(refusal.line, c.refused_on_line);
  Vertices vertices;
  for (uint32_t i = 0; i < model->vertex_count; ++i) {
    vertices.push_back({model->vertices[i].x, model->vertices[i].y, model->vertices[i].z});
  }
  // The comparison is exact, so each number must parse to the same float as the literal in the
  // table; a parsed -0 still equals 0. A refused text must leave no vertices, even those read from
  // lines before the bad one.
  EXPECT_EQ(vertices, c.vertices);
  EXPECT_EQ(edges_of(*model), c.edges);
  // The set comparison above can't see repeats, so the stored count is checked as well.
  EXPECT_EQ(model->edge_count, c.edges.size()) << "every edge once";
}

// The cases below point into these strings, which therefore need static storage; a temporary
// string would be gone before the tests run. They are picked by position, so a new face belongs at
// the end. With three vertices the valid indices are 1 to 3 and -3 to -1, which makes 9, 0 and -4
// fall outside.
const std::string faces[] = {
    with_triangle("f 1 2 3\n"),
    with_triangle("f 1/4/7 2/5/8 3/6/9\n"),
    with_triangle("f 1//7 2//8 3//9\n"),
    with_triangle("f 1/4 2/5 3/6\n"),
    with_triangle("f -3 -2 -1\n"),
    with_triangle("f 1 2 3 # the face\n"),
    with_triangle("f 1 2 3\nf 3 2 1\nf 2 3 1\n"),
    with_triangle("f 1 2 x\n"),
    with_triangle("f 1 2 9\n"),
    with_triangle("f 0 1 2\n"),
    with_triangle("f 1.5 2 3\n"),
    with_triangle("f 1/x/3 2 3\n"),
    with_triangle("f 1/2/3/4 2 3\n"),
    with_triangle("f 1/ 2 3\n"),
    with_triangle("f 1 2 -4\n"),
};

// What separates the outcomes is whether a token is a number at all. "3x" or "1e" isn't one and
// costs only its line, whereas 1e400, inf and nan are read as numbers no float can hold and refuse
// everything, even in a weight that is otherwise ignored. Too small is no error: 1e-400 becomes
// zero. The last argument turns each case's name into the test's name, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, ObjLines,
    testing::Values(
        ObjCase{"SignsPointsAndExponents",
                "v 1.5 -2e1 +.25\nv -0 1E2 .5e-1\n",
                {{1.5f, -20, 0.25f}, {0, 100, 0.05f}},
                {},
                0},
        ObjCase{"BlanksTabsAndCarriageReturns",
                "  v\t1 2  3\r\nv 4 5 6\r\n",
                {{1, 2, 3}, {4, 5, 6}},
                {},
                0},
        ObjCase{"AWeightOrAColourAfterTheCoordinates",
                "v 1 2 3 1\nv 4 5 6 0.5 0.25 1\n",
                {{1, 2, 3}, {4, 5, 6}},
                {},
                0},
        ObjCase{"CommentsAndOtherLinesIgnored",
                "# v 9 9 9\nv 1 2 3 # a corner\nvn 0 0 1\nvt 0.5 0.5\no thing\ng part\ns off\n"
                "usemtl stone\nmtllib stone.mtl\nl 1 2\nvv 1 2 3\n",
                {{1, 2, 3}},
                {},
                0},
        ObjCase{"TooFewCoordinatesLeftOut", "v 1 2\nv 1 2 3\n", {{1, 2, 3}}, {}, 0},
        ObjCase{"TwoPointsIsNotANumber", "v 1.2.3 0 0\nv 1 2 3\n", {{1, 2, 3}}, {}, 0},
        ObjCase{
            "TrailingLettersAreNotANumber", "v 0 0 3x\nv 0 0 0x1\nv 1 2 3\n", {{1, 2, 3}}, {}, 0},
        ObjCase{
            "LoneSignsAndDoubleSignsAreNotNumbers", "v + 0 0\nv +-1 0 0\nv 1e 0 0\n", {}, {}, 0},
        ObjCase{"TinyNumbersAreZero", "v 1e-400 -1e-50 1e-5000\n", {{0, 0, 0}}, {}, 0},
        ObjCase{"LargestFloatIsKept", "v 3.4e38 -3.4e38 0\n", {{3.4e38f, -3.4e38f, 0}}, {}, 0},
        ObjCase{"ExponentBeyondADoubleRefuses", "v 1 1 1\nv 1e400 0 0\n", {}, {}, 2},
        ObjCase{"BeyondAFloatRefuses", "v 1 1 1\nf 1 1 1\nv 0 -1e39 0\n", {}, {}, 3},
        ObjCase{"HugeExponentRefuses", "v 0 0 1e5000\n", {}, {}, 1},
        ObjCase{"InfinityRefuses", "v inf 0 0\n", {}, {}, 1},
        ObjCase{"NotANumberRefuses", "v 0 nan 0\n", {}, {}, 1},
        ObjCase{"OutOfRangeWeightRefuses", "v 0 0 0 1e400\n", {}, {}, 1},
        ObjCase{"Face", faces[0].c_str(), triangle_vertices, triangle_edges, 0},
        ObjCase{"FaceWithTexturesAndNormals", faces[1].c_str(), triangle_vertices, triangle_edges,
                0},
        ObjCase{"FaceWithNormalsOnly", faces[2].c_str(), triangle_vertices, triangle_edges, 0},
        ObjCase{"FaceWithTexturesOnly", faces[3].c_str(), triangle_vertices, triangle_edges, 0},
        ObjCase{"FaceWithNegativeIndices", faces[4].c_str(), triangle_vertices, triangle_edges, 0},
        ObjCase{"FaceWithAComment", faces[5].c_str(), triangle_vertices, triangle_edges, 0},
        ObjCase{"SharedEdgesOnce", faces[6].c_str(), triangle_vertices, triangle_edges, 0},
        ObjCase{"FaceWithAWordLeftOut", faces[7].c_str(), triangle_vertices, {}, 0},
        ObjCase{"FaceBeyondTheVerticesLeftOut", faces[8].c_str(), triangle_vertices, {}, 0},
        ObjCase{"FaceWithIndexZeroLeftOut", faces[9].c_str(), triangle_vertices, {}, 0},
        ObjCase{"FaceWithAFractionLeftOut", faces[10].c_str(), triangle_vertices, {}, 0},
        ObjCase{"FaceWithABadTextureLeftOut", faces[11].c_str(), triangle_vertices, {}, 0},
        ObjCase{"FaceWithFourPartsLeftOut", faces[12].c_str(), triangle_vertices, {}, 0},
        ObjCase{"FaceWithAnEmptyTextureLeftOut", faces[13].c_str(), triangle_vertices, {}, 0},
        ObjCase{"FaceCountingBackTooFarLeftOut", faces[14].c_str(), triangle_vertices, {}, 0}),
    [](const testing::TestParamInfo<ObjCase>& param) { return std::string(param.param.name); });

// Coordinates as large as a float holds: the distances from the centre are computed without
// overflow, and every vertex ends finite, within the unit sphere, the farthest on it.
TEST(ObjModel, NormalisingTheLargestCoordinatesStaysFinite) {
  // The first model spans 6.8e38, more than a float holds, so even the difference of two
  // coordinates would overflow in float. In the second, a square comes to about 3.2e38, close to
  // the limit. In the third, squares near 1e-60 would vanish to zero in float and leave no length
  // to divide by.
  for (const char* text :
       {"v 3.4e38 3.4e38 3.4e38\nv -3.4e38 -3.4e38 -3.4e38\nv 1 2 3\n",
        "v 1.8e19 0 0\nv 0 1.8e19 0\nv 0 0 0\n", "v 1e-30 0 0\nv 0 2e-30 0\nv 0 0 0\n"}) {
    auto model = parse(text);
    obj_normalise(*model);
    float largest = 0;
    for (uint32_t i = 0; i < model->vertex_count; ++i) {
      const obj_vertex& v = model->vertices[i];
      // Checked before the maximum is taken, because std::max keeps its first argument when
      // compared with a NaN and would hide one.
      ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << text;
      largest = std::max(largest, v.x * v.x + v.y * v.y + v.z * v.z);
    }
    EXPECT_NEAR(largest, 1.0f, 1e-5) << text;
  }
}

// A grid of triangles, 2 * 64 * 63 sides and 63 * 63 diagonals: more edges than the model keeps.
// Every edge is kept once, up to the capacity, and an edge seen again after the capacity is reached
// is not added twice.
TEST(ObjModel, ManyFacesKeepEveryEdgeOnceUpToTheCapacity) {
  constexpr uint32_t side = 64;
  std::string text;
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) {
      text += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
    }
  }
  // The second pass repeats every face. By then the list is full, so edges already stored must
  // still be recognised, and those that didn't fit must not be added.
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t y = 0; y + 1 < side; ++y) {
      for (uint32_t x = 0; x + 1 < side; ++x) {
        // OBJ counts vertices from 1, hence the added one. The first cell has the corners 1, 2, 66
        // and 65, and its two triangles share the diagonal from 1 to 66.
        const std::string a = std::to_string(y * side + x + 1);
        const std::string b = std::to_string(y * side + x + 2);
        const std::string c = std::to_string((y + 1) * side + x + 2);
        const std::string d = std::to_string((y + 1) * side + x + 1);
        text += "f " + a + " " + b + " " + c + "\nf " + a + " " + c + " " + d + "\n";
      }
    }
  }
  auto model = parse(text);
  EXPECT_EQ(model->vertex_count, side * side);
  // The grid has 8064 sides and 3969 diagonals, 12033 edges in all, so the count stops at the
  // capacity while all 4096 vertices are kept.
  EXPECT_EQ(model->edge_count, obj_model::most_edges);
  EXPECT_EQ(edges_of(*model).size(), model->edge_count);
}

}  // namespace
