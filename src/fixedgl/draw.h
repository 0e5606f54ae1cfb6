// The drawing side of the layer that the display lists share with
// immediate mode: a run of primitives kept in a list (a chunk), and its
// drawings kept in buffer objects, made the first time each is needed.
#ifndef TAVOLIN_FIXEDGL_DRAW_H
#define TAVOLIN_FIXEDGL_DRAW_H

#include "internal.h"

enum { AttributeNormal, AttributeColour, AttributeTex, AttributeCount };

// Where each attribute of a draw comes from: its array, or one value for
// every vertex, as GL's own vertex paths give an attribute that does not
// change (so a flat colour is drawn flat, not interpolated to a level off).
struct AttributeSource {
    bool Array[AttributeCount];
    float Value[AttributeCount][4];
};

struct ChunkPrimitive {
    GLenum Mode;
    int First, Count;
};

// The order a drawing's triangles, segments and points come in: runs of
// one kind each, drawn one after another as GL would draw them.
enum { RunTriangles, RunSegments, RunPoints };
struct DrawingRun {
    int Kind;
    int First, Count;  // vertices of that kind's array
};
struct RunList {
    DrawingRun* Items;
    int Count, Capacity;
};

// A drawing in buffer objects: triangles, line segments (as pairs, and
// widened into quads for wide or smooth lines) and points.
struct GpuDrawing {
    bool Built;
    GLuint Triangles, Segments, Wide, Points;
    int TriangleCount, SegmentCount, WideCount, PointCount;  // vertices in each
    // Triangles by 16-bit indices into Triangles (the chunk's own
    // vertices), so a vertex strips and fans share is shaded once, as a
    // driver's lists share them; their runs count indices.
    GLuint TriangleIndices;
    RunList Runs;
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
    bool ConstantsFound;
    AttributeSource Constants;  // the baked attributes that are the same at every vertex
    GpuDrawing Filled, Outlined;  // polygons filled; outlined with no face culled
};

// Draws the chunk under the state of now, from its buffers where the
// polygon mode and culling allow, else through immediate mode.
void DrawChunk(Chunk* chunk);
// Makes the chunk's filled drawing into buffer objects now, as glEndList
// does, so the list's first call draws as its others do.
void PrepareChunk(Chunk* chunk);
void FreeChunk(Chunk* chunk);

#endif
