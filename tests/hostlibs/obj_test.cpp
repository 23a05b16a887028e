#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "clients/3d/obj_model.h"

namespace {

std::unique_ptr<obj_model> parse(const std::string& text) {
  auto model = std::make_unique<obj_model>();
  *model = {};
  obj_parse(*model, text.data(), text.size());
  return model;
}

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
  EXPECT_EQ(model->edge_count, 12u);
  EXPECT_EQ(edges_of(*model).size(), 12u);
  EXPECT_TRUE(edges_of(*model).count({3, 7})) << "from the face with negative indices";
}

TEST(ObjModel, NumbersInEveryNotationAndBadFacesLeftOut) {
  const auto model = parse("v 1.5 -2e1 +.25\nv 0 0 0\nv 1 1\nf 1 2 9\nf 1 2\nfoo 1 2\n");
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
  EXPECT_NEAR(model->vertices[1].x + model->vertices[0].x, 0.0f, 1e-5) << "x centred";
}

}  // namespace
