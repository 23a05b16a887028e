// A wireframe read from a Wavefront OBJ text: its vertices ("v x y z") and the edges of its faces
// ("f a b c ...", each index possibly followed by /texture/normal parts, negative indices counting
// back from the last vertex). Other lines are ignored. Capacities are fixed; what exceeds them is
// left out, and an edge shared by two faces is kept once.
#pragma once

#include <stdint.h>

struct obj_vertex {
  float x, y, z;
};

struct obj_edge {
  uint32_t a, b;  // vertex indices from 0
};

struct obj_model {
  static constexpr uint32_t most_vertices = 4096;
  static constexpr uint32_t most_edges = 8192;
  obj_vertex vertices[most_vertices];
  uint32_t vertex_count;
  obj_edge edges[most_edges];
  uint32_t edge_count;
};

// Fills model (which the caller zeroed) from length bytes of OBJ text.
void obj_parse(obj_model& model, const char* text, uint64_t length);

// Moves the model's centre to the origin and scales it so that every vertex lies within distance 1.
void obj_normalise(obj_model& model);
