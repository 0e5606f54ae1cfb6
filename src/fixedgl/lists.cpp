// Display lists: a list is a row of recorded calls and chunks of
// geometry. A chunk holds the primitives between two recorded calls with
// the normals, colours and texture coordinates the list gave them; it is
// made into buffer objects when the list is ended (outlined, the first
// time it is drawn so), so a list replays with a draw or two per chunk,
// as a driver's lists do. A value the list
// did not give before a vertex is the current one where it is called.
#include <stdlib.h>
#include <string.h>

#include "draw.h"
#include "internal.h"
#include "lists.h"

// Records GL calls and vertices into the list being built, and plays finished lists back. Between
// NewList and EndList the static Compile is filled: vertices go to its open chunk, other calls
// become ops, and a call outside a primitive closes the chunk so that geometry and state changes
// keep their order. EndList prepares the chunks and moves the ops into Lists, the table indexed by
// name. DoCallList walks a record there and hands each op to Replay, which calls the matching Do*
// function or DrawChunk. An op owns its chunk and its image bytes until FreeOps releases them.
struct ListOp {
    ListCall Call;
    // The meaning of each place depends on Call, so the recording call and its case in Replay must
    // agree on the order. Sixteen floats take a whole matrix.
    float Args[16];
    Chunk* Geometry;  // the chunk of a ListCall::Geometry op
    GLubyte* Bytes;  // a bitmap's image
};

struct ListRecord {
    // Set by GenLists before the list has any ops, so a record can exist and be empty; calling it
    // then does nothing.
    bool Exists;
    ListOp* Ops;
    int Count, Capacity;
};

static ListRecord* Lists = nullptr;  // indexed by name; 0 is never a list
// Records allocated in Lists; a name must be below this before it is used as an index.
static GLuint ListCapacity = 0;
// A list that calls itself, directly or through others, stops here: DoCallList returns at this
// depth.
static const int MaxNesting = 64;
// How many DoCallList calls are under way; NewList refuses to start while it is above 0.
static int Nesting = 0;
static GLuint ListBase = 0;

// The list under construction. NewList zeroes all of it without freeing, so whatever it owned must
// have been handed over or freed before.
static struct {
    bool Active;
    GLuint Name;
    GLenum Mode;
    ListRecord Building;
    // Calls made between glBegin and glEnd in the list: recorded after the
    // primitive, the layer's one departure here (GL would change the
    // vertices that follow them).
    ListRecord Held;
    // Borrowed: the op in Building owns the chunk, so clearing this pointer frees nothing.
    Chunk* Open;  // the chunk vertices go to, or null
    int OpenPrimitive;  // the mode of glBegin inside the list, or -1
    // The chunk's VertexCount at glBegin; RecordEnd subtracts it to get the primitive's length.
    int PrimitiveFirst;
    float Values[AttributeCount][4];  // the attributes as the list has set them so far
    bool Known[AttributeCount];  // which it has set
} Compile;

bool Compiling()
{
    return Compile.Active;
}

// A name other than GL_LIST_INDEX is answered as the list mode, so the caller must pass one of
// those two queries. Both read 0 when no list is being compiled; the result is the number of
// values written.
int QueryList(GLenum name, float* v)
{
    if (name == GL_LIST_INDEX)
        v[0] = Compile.Active ? (float)Compile.Name : 0.0f;
    else
        v[0] = Compile.Active ? (float)Compile.Mode : 0.0f;
    return 1;
}

// Frees the ops with what they own and leaves the record empty, ready to be filled again. Exists
// is not touched: the caller decides whether the name lives on.
static void FreeOps(ListRecord* r)
{
    for (int i = 0; i < r->Count; i++) {
        if (r->Ops[i].Geometry != nullptr) {
            FreeChunk(r->Ops[i].Geometry);
            free(r->Ops[i].Geometry);
        }
        free(r->Ops[i].Bytes);
    }
    free(r->Ops);
    r->Ops = nullptr;
    r->Count = r->Capacity = 0;
}

// Appends a zeroed op and returns it, or null with GL_OUT_OF_MEMORY set. Inside a primitive the op
// goes to Held, except a Geometry op, which goes to Building in either case. Use the pointer
// before the next AddOp, whose realloc may move the array.
static ListOp* AddOp(ListCall call)
{
    ListRecord& r = Compile.OpenPrimitive >= 0 && call != ListCall::Geometry ? Compile.Held : Compile.Building;
    if (r.Count == r.Capacity) {
        int capacity = r.Capacity > 0 ? r.Capacity * 2 : 16;
        // The result is kept apart from r.Ops so that a failure leaves the old array and its ops
        // in place.
        ListOp* ops = (ListOp*)realloc(r.Ops, (size_t)capacity * sizeof(ListOp));
        if (ops == nullptr) {
            SetError(GL_OUT_OF_MEMORY);
            return nullptr;
        }
        r.Ops = ops;
        r.Capacity = capacity;
    }
    ListOp* op = &r.Ops[r.Count++];
    // The grown memory is not cleared, and FreeOps frees Geometry and Bytes of each op, so both
    // must start null.
    memset(op, 0, sizeof *op);
    op->Call = call;
    return op;
}

// Ends the open chunk, if there is one, so that later vertices start another. Last takes the
// values the list has reached by now, for the attributes this chunk bakes.
static void CloseChunk()
{
    if (Compile.Open == nullptr)
        return;
    for (int a = 0; a < AttributeCount; a++)
        if (Compile.Open->Baked[a])
            memcpy(Compile.Open->Last[a], Compile.Values[a], sizeof Compile.Open->Last[a]);
    Compile.Open = nullptr;
}

// Returns the open chunk, or makes one and adds its op to Building. Baked starts as a copy of
// Known: a colour set earlier in the list is baked into this chunk too, while an attribute not yet
// set is left to the caller's current value.
static Chunk* OpenChunk()
{
    if (Compile.Open != nullptr)
        return Compile.Open;
    Chunk* chunk = (Chunk*)calloc(1, sizeof(Chunk));
    ListOp* op = chunk != nullptr ? AddOp(ListCall::Geometry) : nullptr;
    if (op == nullptr) {
        // Both failures end here. Either chunk is null, which free ignores, or no op has taken it
        // over and it would leak.
        free(chunk);
        SetError(GL_OUT_OF_MEMORY);
        return nullptr;
    }
    op->Geometry = chunk;
    for (int a = 0; a < AttributeCount; a++)
        chunk->Baked[a] = Compile.Known[a];
    Compile.Open = chunk;
    return chunk;
}

// Whether the call, recorded, is also to be done now.
static bool Recorded()
{
    return Compile.Mode == GL_COMPILE;
}

// A call ends the chunk, unless it comes inside a primitive (held).
static void EndChunkForCall()
{
    if (Compile.OpenPrimitive < 0)
        CloseChunk();
}

// Closes the chunk before adding the op, so the call falls after the vertices already recorded and
// before those that follow. The answer depends on the list's mode alone, even if no op could be
// added.
bool RecordCall(ListCall call, const float* args, int count)
{
    if (!Compile.Active)
        return false;
    EndChunkForCall();
    ListOp* op = AddOp(call);
    // Places past count stay zero from AddOp; values past the sixteenth are dropped, as Args has
    // no room for them.
    if (op != nullptr && count > 0)
        memcpy(op->Args, args, (size_t)(count < 16 ? count : 16) * sizeof(float));
    return Recorded();
}

bool RecordCall(ListCall call, std::initializer_list<float> args)
{
    float a[16] = {};
    int n = 0;
    for (float v : args)
        if (n < 16)
            a[n++] = v;
    return RecordCall(call, a, n);
}

bool RecordBitmap(const float args[6], const GLubyte* bitmap, int bytes)
{
    if (!Compile.Active)
        return false;
    EndChunkForCall();
    ListOp* op = AddOp(ListCall::Bitmap);
    if (op == nullptr)
        return Recorded();
    memcpy(op->Args, args, 6 * sizeof(float));
    int width = (int)args[0], height = (int)args[1];
    // Bytes in one row, which Replay passes on to DoBitmap: 32 bytes over 8 rows give 4. A height
    // of 0 gives 0 instead of a division by zero.
    op->Args[6] = height > 0 ? (float)(bytes / height) : 0.0f;
    // Without an image the op is still kept, with Bytes null, because glBitmap also moves the
    // raster position.
    if (bitmap != nullptr && bytes > 0 && width > 0) {
        op->Bytes = (GLubyte*)malloc((size_t)bytes);
        if (op->Bytes == nullptr)
            SetError(GL_OUT_OF_MEMORY);
        else
            memcpy(op->Bytes, bitmap, (size_t)bytes);
    }
    return Recorded();
}

// Makes v the list's value for the attribute. A chunk bakes an attribute for the whole of its
// vertices or not at all, so a first value that comes after unbaked vertices needs a new chunk or,
// inside a primitive, a fill of those already there. A chunk with no vertices just starts to bake
// it.
bool RecordAttribute(int attribute, const float v[4])
{
    if (!Compile.Active)
        return false;
    Chunk* chunk = Compile.Open;
    if (chunk != nullptr && !chunk->Baked[attribute] && chunk->VertexCount > 0) {
        if (Compile.OpenPrimitive < 0) {
            CloseChunk();
        } else {
            // Set part way through a primitive for the first time: the
            // vertices before take the value too, the layer's one
            // departure in lists (a primitive is not split).
            for (int i = 0; i < chunk->VertexCount; i++) {
                float* to = attribute == AttributeNormal
                                ? chunk->Vertices[i].Normal
                                : (attribute == AttributeColour ? chunk->Vertices[i].Colour : chunk->Vertices[i].Tex);
                // A Vertex keeps three floats of normal but four of colour and texture
                // coordinates, hence the two sizes.
                memcpy(to, v, (attribute == AttributeNormal ? 3 : 4) * sizeof(float));
            }
            chunk->Baked[attribute] = true;
        }
    }
    // Values and Known must be set before OpenChunk, which copies Known into the Baked of a new
    // chunk.
    memcpy(Compile.Values[attribute], v, 4 * sizeof(float));
    Compile.Known[attribute] = true;
    // Opened even if no vertex follows, so a list that only sets a colour still has an op that
    // carries it, in Last.
    chunk = OpenChunk();
    if (chunk != nullptr) {
        if (chunk->VertexCount == 0)
            chunk->Baked[attribute] = true;
        memcpy(chunk->Last[attribute], v, 4 * sizeof(float));
    }
    return Recorded();
}

// Modes run from GL_POINTS, which is 0, to GL_POLYGON; a larger one is ignored, as is a glBegin
// inside an open primitive. The chunk may already hold other primitives: after two separate
// triangles PrimitiveFirst is 6.
bool RecordBegin(GLenum mode)
{
    if (!Compile.Active)
        return false;
    Chunk* chunk = OpenChunk();
    if (chunk != nullptr && Compile.OpenPrimitive < 0 && mode <= GL_POLYGON) {
        Compile.OpenPrimitive = (int)mode;
        Compile.PrimitiveFirst = chunk->VertexCount;
    }
    return Recorded();
}

bool RecordVertex(const float v[4])
{
    if (!Compile.Active)
        return false;
    Chunk* chunk = Compile.Open;
    // A vertex outside glBegin and glEnd is dropped.
    if (chunk == nullptr || Compile.OpenPrimitive < 0)
        return Recorded();
    if (chunk->VertexCount == chunk->VertexCapacity) {
        int capacity = chunk->VertexCapacity > 0 ? chunk->VertexCapacity * 2 : 64;
        Vertex* grown = (Vertex*)realloc(chunk->Vertices, (size_t)capacity * sizeof(Vertex));
        if (grown == nullptr) {
            SetError(GL_OUT_OF_MEMORY);
            return Recorded();
        }
        chunk->Vertices = grown;
        chunk->VertexCapacity = capacity;
    }
    Vertex& out = chunk->Vertices[chunk->VertexCount++];
    memcpy(out.Position, v, sizeof out.Position);
    // The three attributes are copied whether the list has set them or not. One not set gives
    // zeros here, and the chunk's Baked flag tells it from a real value.
    memcpy(out.Normal, Compile.Values[AttributeNormal], sizeof out.Normal);
    memcpy(out.Colour, Compile.Values[AttributeColour], sizeof out.Colour);
    memcpy(out.Tex, Compile.Values[AttributeTex], sizeof out.Tex);
    return Recorded();
}

// Stores the primitive as a range of the chunk's vertices, then moves the held calls into the list
// behind it. With PrimitiveFirst 6 and ten vertices in the chunk, the range starts at 6 and counts
// 4.
bool RecordEnd()
{
    if (!Compile.Active)
        return false;
    Chunk* chunk = Compile.Open;
    if (chunk != nullptr && Compile.OpenPrimitive >= 0) {
        int count = chunk->VertexCount - Compile.PrimitiveFirst;
        if (chunk->PrimitiveCount == chunk->PrimitiveCapacity) {
            int capacity = chunk->PrimitiveCapacity > 0 ? chunk->PrimitiveCapacity * 2 : 16;
            ChunkPrimitive* grown =
                (ChunkPrimitive*)realloc(chunk->Primitives, (size_t)capacity * sizeof(ChunkPrimitive));
            if (grown == nullptr) {
                SetError(GL_OUT_OF_MEMORY);
                Compile.OpenPrimitive = -1;
                return Recorded();
            }
            chunk->Primitives = grown;
            chunk->PrimitiveCapacity = capacity;
        }
        chunk->Primitives[chunk->PrimitiveCount++] = { (GLenum)Compile.OpenPrimitive, Compile.PrimitiveFirst, count };
    }
    // Must come before the loop below: while this is 0 or more, AddOp would put the calls back
    // into Held.
    Compile.OpenPrimitive = -1;
    if (Compile.Held.Count > 0) {
        // The next primitive must open a new chunk, or it would be drawn ahead of the held calls.
        CloseChunk();
        for (int i = 0; i < Compile.Held.Count; i++) {
            // Copying the op passes its Bytes to Building, so Held is emptied by its count alone
            // and keeps its array for the next primitive. When no op can be had, the bytes are
            // freed here, as nothing else would own them.
            ListOp* op = AddOp(Compile.Held.Ops[i].Call);
            if (op != nullptr)
                *op = Compile.Held.Ops[i];
            else
                free(Compile.Held.Ops[i].Bytes);
        }
        Compile.Held.Count = 0;
    }
    return Recorded();
}

// ---------------------------------------------------------------------------
// Replay

static void Replay(const ListOp& op)
{
    // Enums come back from floats unchanged, since a float holds whole numbers up to 2^24 exactly.
    // The matrix cases flush and raise State.Serial themselves, because the Do* functions are
    // reached without Refused, which does it for direct calls.
    const float* a = op.Args;
    switch (op.Call) {
    case ListCall::MatrixMode: DoMatrixMode((GLenum)a[0]); break;
    case ListCall::PushMatrix: FlushBatch(); DoPushMatrix(); State.Serial++; break;
    case ListCall::PopMatrix: FlushBatch(); DoPopMatrix(); State.Serial++; break;
    case ListCall::LoadIdentity: FlushBatch(); DoLoadIdentity(); State.Serial++; break;
    case ListCall::LoadMatrix: FlushBatch(); DoLoadMatrixf(a); State.Serial++; break;
    case ListCall::MultMatrix: FlushBatch(); DoMultMatrixf(a); State.Serial++; break;
    case ListCall::Translate: FlushBatch(); DoTranslatef(a[0], a[1], a[2]); State.Serial++; break;
    case ListCall::Scale: FlushBatch(); DoScalef(a[0], a[1], a[2]); State.Serial++; break;
    case ListCall::Rotate: FlushBatch(); DoRotatef(a[0], a[1], a[2], a[3]); State.Serial++; break;
    case ListCall::Frustum: FlushBatch(); DoFrustum(a[0], a[1], a[2], a[3], a[4], a[5]); State.Serial++; break;
    case ListCall::Ortho: FlushBatch(); DoOrtho(a[0], a[1], a[2], a[3], a[4], a[5]); State.Serial++; break;
    case ListCall::Enable: DoCapability((GLenum)a[0], true); break;
    case ListCall::Disable: DoCapability((GLenum)a[0], false); break;
    case ListCall::Material: DoMaterial((GLenum)a[0], (GLenum)a[1], a + 2); break;
    case ListCall::Light: DoLight((GLenum)a[0], (GLenum)a[1], a + 2); break;
    case ListCall::LightModel: DoLightModel((GLenum)a[0], a + 1); break;
    case ListCall::LineWidth: DoLineWidth(a[0]); break;
    case ListCall::PolygonMode: DoPolygonMode((GLenum)a[0], (GLenum)a[1]); break;
    case ListCall::BlendFunc: DoBlendFunc((GLenum)a[0], (GLenum)a[1]); break;
    case ListCall::DepthMask: DoDepthMask(a[0] != 0.0f); break;
    case ListCall::DepthFunc: DoDepthFunc((GLenum)a[0]); break;
    case ListCall::CullFace: DoCullFace((GLenum)a[0]); break;
    case ListCall::FrontFace: DoFrontFace((GLenum)a[0]); break;
    case ListCall::ShadeModel: DoShadeModel((GLenum)a[0]); break;
    case ListCall::TexGen: DoTexGen((GLenum)a[0], (GLenum)a[1], (GLenum)a[2]); break;
    case ListCall::TexEnv: DoTexEnv((GLenum)a[0], (GLenum)a[1], a[2]); break;
    case ListCall::BindTexture: DoBindTexture((GLenum)a[0], (GLuint)a[1]); break;
    case ListCall::TexParameter: DoTexParameter((GLenum)a[0], (GLenum)a[1], (GLint)a[2]); break;
    case ListCall::CallList: DoCallList((GLuint)a[0]); break;
    case ListCall::RasterPos: DoRasterPos(a); break;
    case ListCall::WindowPos: DoWindowPos(a[0], a[1], a[2]); break;
    case ListCall::Bitmap:
        FlushBatch();
        DoBitmap((int)a[0], (int)a[1], a[2], a[3], a[4], a[5], op.Bytes, (int)a[6]);
        break;
    case ListCall::Clear: DoClear((GLbitfield)a[0]); break;
    case ListCall::ClearColour: DoClearColour(a); break;
    case ListCall::ClearDepth: DoClearDepth(a[0]); break;
    case ListCall::Viewport: DoViewport((int)a[0], (int)a[1], (int)a[2], (int)a[3]); break;
    case ListCall::Scissor: DoScissor((int)a[0], (int)a[1], (int)a[2], (int)a[3]); break;
    case ListCall::ColourMask: DoColourMask(a[0] != 0.0f, a[1] != 0.0f, a[2] != 0.0f, a[3] != 0.0f); break;
    case ListCall::PushAttrib: DoPushAttrib((GLbitfield)a[0]); break;
    case ListCall::PopAttrib: DoPopAttrib(); break;
    case ListCall::Geometry:
        if (op.Geometry != nullptr)
            DrawChunk(op.Geometry);
        break;
    default: break;
    }
}

// A name that is 0, unknown or deleted is passed over without an error, as GL has it. Nesting is
// raised around the whole loop, so calls inside the list count towards the limit.
void DoCallList(GLuint list)
{
    if (list >= ListCapacity || !Lists[list].Exists || Nesting >= MaxNesting)
        return;
    Nesting++;
    // The record may be replaced while it runs only by a list it calls
    // compiling it anew, which GL forbids (glNewList inside a call is
    // refused), so it stays put.
    const ListRecord& r = Lists[list];
    for (int i = 0; i < r.Count; i++)
        Replay(r.Ops[i]);
    Nesting--;
}

// ---------------------------------------------------------------------------
// The entry points

static bool InsidePrimitive()
{
    // State.Primitive is below 0 outside glBegin and glEnd. On true the error is already set and
    // the caller just returns.
    if (State.Primitive < 0)
        return false;
    SetError(GL_INVALID_OPERATION);
    return true;
}

// Grows the table to hold at least this many records. The argument is a count, one more than the
// highest name wanted, and a growth may move Lists, so references into it must be taken
// afterwards.
static bool Reserve(GLuint names)
{
    if (names <= ListCapacity)
        return true;
    // Doubles from 64: a need of 100 gives 128.
    GLuint capacity = ListCapacity > 0 ? ListCapacity : 64;
    while (capacity < names)
        capacity *= 2;
    ListRecord* grown = (ListRecord*)realloc(Lists, (size_t)capacity * sizeof(ListRecord));
    if (grown == nullptr)
        return false;
    // Zeroed records read as not existing and with no ops, which GenLists, IsList and FreeOps rely
    // on.
    memset(grown + ListCapacity, 0, (size_t)(capacity - ListCapacity) * sizeof(ListRecord));
    Lists = grown;
    ListCapacity = capacity;
    return true;
}

static GLuint GenLists(GLsizei range)
{
    if (InsidePrimitive())
        return 0;
    if (range < 0) {
        SetError(GL_INVALID_VALUE);
        return 0;
    }
    if (range == 0)
        return 0;
    // The first run of range free names from 1.
    GLuint first = 1;
    for (;;) {
        if (!Reserve(first + (GLuint)range)) {
            SetError(GL_OUT_OF_MEMORY);
            return 0;
        }
        GLuint k = 0;
        while (k < (GLuint)range && !Lists[first + k].Exists)
            k++;
        if (k == (GLuint)range)
            break;
        // Goes on past the taken name that broke the run. With 1, 2 and 4 taken and range 2, first
        // moves 1, 2, 3, then to 5, since 3 is free but 4 is not.
        first += k + 1;
    }
    // Marked now, while still empty, so that the next glGenLists does not give out the same names.
    for (GLuint k = 0; k < (GLuint)range; k++)
        Lists[first + k].Exists = true;
    return first;
}

// Starts a list after the checks. A list already stored under the name is left alone until EndList
// replaces it, so it can still be called meanwhile.
static void NewList(GLuint list, GLenum mode)
{
    if (InsidePrimitive())
        return;
    if (list == 0) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    if (Compile.Active || Nesting > 0) {
        SetError(GL_INVALID_OPERATION);
        return;
    }
    FlushBatch();
    memset(&Compile, 0, sizeof Compile);
    Compile.Active = true;
    Compile.Name = list;
    Compile.Mode = mode;
    // The zero left by memset would mean an open GL_POINTS.
    Compile.OpenPrimitive = -1;
}

// Finishes the list and stores it under its name, in place of an older one.
static void EndList()
{
    if (!Compile.Active || State.Primitive >= 0) {
        SetError(GL_INVALID_OPERATION);
        return;
    }
    CloseChunk();
    Compile.Active = false;
    // A primitive left open in the list: its held calls come last.
    Compile.OpenPrimitive = -1;
    // OpenPrimitive is -1 by now, so AddOp writes to Building and does not disturb the array being
    // read.
    for (int i = 0; i < Compile.Held.Count; i++) {
        ListOp* op = AddOp(Compile.Held.Ops[i].Call);
        if (op != nullptr)
            *op = Compile.Held.Ops[i];
        else
            free(Compile.Held.Ops[i].Bytes);
    }
    free(Compile.Held.Ops);
    memset(&Compile.Held, 0, sizeof Compile.Held);
    // glNewList also takes names that glGenLists did not give: name 200 with a table of 64 grows
    // it to 256.
    if (!Reserve(Compile.Name + 1)) {
        FreeOps(&Compile.Building);
        SetError(GL_OUT_OF_MEMORY);
        return;
    }
    // The geometry into buffers now, once: a call replays it.
    for (int i = 0; i < Compile.Building.Count; i++)
        if (Compile.Building.Ops[i].Geometry != nullptr)
            PrepareChunk(Compile.Building.Ops[i].Geometry);
    ListRecord& r = Lists[Compile.Name];
    // The old ops must be freed before the copy overwrites the only pointer to them.
    FreeOps(&r);
    r = Compile.Building;
    // Exists in Building is still false from NewList and has just been copied over.
    r.Exists = true;
    // The table owns the ops now; clearing this leaves them a single owner.
    memset(&Compile.Building, 0, sizeof Compile.Building);
}

// Does not refuse inside a primitive, since GL allows glCallList between glBegin and glEnd. While
// compiling, the call is recorded; with GL_COMPILE_AND_EXECUTE it goes on to run the list as well.
static void CallList(GLuint list)
{
    if (Compile.Active) {
        EndChunkForCall();
        ListOp* op = AddOp(ListCall::CallList);
        if (op != nullptr)
            op->Args[0] = (float)list;
        // What the called list sets is not known here.
        for (bool& known : Compile.Known)
            known = false;
        if (Recorded())
            return;
    }
    DoCallList(list);
}

static void CallLists(GLsizei n, GLenum type, const GLvoid* lists)
{
    if (n < 0) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    for (int i = 0; i < n; i++) {
        GLuint name;
        switch (type) {
        case GL_UNSIGNED_BYTE: name = ((const GLubyte*)lists)[i]; break;
        // A negative offset becomes a large unsigned one and the sum with ListBase wraps back:
        // base 10 and offset -1 call list 9.
        case GL_BYTE: name = (GLuint)((const GLbyte*)lists)[i]; break;
        case GL_UNSIGNED_SHORT: name = ((const GLushort*)lists)[i]; break;
        case GL_SHORT: name = (GLuint)((const GLshort*)lists)[i]; break;
        case GL_UNSIGNED_INT: name = ((const GLuint*)lists)[i]; break;
        case GL_INT: name = (GLuint)((const GLint*)lists)[i]; break;
        default: SetError(GL_INVALID_ENUM); return;
        }
        CallList(ListBase + name);
    }
}

static void ListBaseCall(GLuint base)
{
    if (InsidePrimitive())
        return;
    ListBase = base;
}

static void DeleteLists(GLuint list, GLsizei range)
{
    if (InsidePrimitive())
        return;
    if (range < 0) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    FlushBatch();
    for (GLsizei k = 0; k < range; k++) {
        GLuint name = list + (GLuint)k;
        // Names with no record, and 0, are skipped without an error, so a range may contain gaps.
        if (name == 0 || name >= ListCapacity)
            continue;
        FreeOps(&Lists[name]);
        Lists[name].Exists = false;
    }
}

static GLboolean IsList(GLuint list)
{
    if (InsidePrimitive())
        return GL_FALSE;
    return list != 0 && list < ListCapacity && Lists[list].Exists ? GL_TRUE : GL_FALSE;
}

// Frees a list still being compiled and the stored ones, then puts the statics back to their
// starting values, so that lists can be used afresh afterwards.
void StopLists()
{
    if (Compile.Active) {
        // Done while the chunk is alive: CloseChunk writes into it, and FreeOps is about to free
        // it.
        CloseChunk();
        FreeOps(&Compile.Building);
        FreeOps(&Compile.Held);
    }
    memset(&Compile, 0, sizeof Compile);
    for (GLuint i = 0; i < ListCapacity; i++)
        FreeOps(&Lists[i]);
    free(Lists);
    Lists = nullptr;
    ListCapacity = 0;
    Nesting = 0;
    ListBase = 0;
}

const Entry ListEntries[] = {
    FIXEDGL_ENTRY("glGenLists", GenLists),
    FIXEDGL_ENTRY("glNewList", NewList),
    FIXEDGL_ENTRY("glEndList", EndList),
    FIXEDGL_ENTRY("glCallList", CallList),
    FIXEDGL_ENTRY("glCallLists", CallLists),
    FIXEDGL_ENTRY("glListBase", ListBaseCall),
    FIXEDGL_ENTRY("glDeleteLists", DeleteLists),
    FIXEDGL_ENTRY("glIsList", IsList),
};
const int ListEntryCount = (int)(sizeof ListEntries / sizeof ListEntries[0]);
