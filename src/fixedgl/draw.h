// The drawing side of the layer that the display lists share with
// immediate mode: a run of primitives kept in a list (a chunk), and its
// drawings kept in buffer objects, made the first time each is needed.
#ifndef TAVOLIN_FIXEDGL_DRAW_H
#define TAVOLIN_FIXEDGL_DRAW_H

#include "internal.h"

enum { AttributeNormal, AttributeColour, AttributeTex, AttributeCount };

struct ChunkPrimitive {
    GLenum Mode;
    int First, Count;
};

// A drawing in buffer objects: triangles, line segments (as pairs, and
// widened into quads for wide or smooth lines) and points.
struct GpuDrawing {
    bool Built;
    GLuint Triangles, Segments, Wide, Points;
    int TriangleCount, SegmentCount, WideCount, PointCount;  // vertices in each
};

struct Chunk {
    Vertex* Vertices;
    int VertexCount, VertexCapacity;
    ChunkPrimitive* Primitives;
    int PrimitiveCount, PrimitiveCapacity;
    // Whether the list gave each attribute (normal, colour, texture
    // coordinates) before the chunk's vertices; one it did not is the
    // current value where the list is called.
    bool Baked[AttributeCount];
    float Last[AttributeCount][4];  // the baked ones' values after the chunk: current after it
    GpuDrawing Filled, Outlined;  // polygons filled; outlined with no face culled
};

// Draws the chunk under the state of now, from its buffers where the
// polygon mode and culling allow, else through immediate mode.
void DrawChunk(Chunk* chunk);
void FreeChunk(Chunk* chunk);

#endif
