// The cases the demo is put into to be drawn, measured or probed: the
// validation's frames, the benchmark's sweep, and the start-up state the
// stack tests begin from. Each name a case is known by is spelled here and
// in cases.cpp only, and each word of the information line only in the
// demo's own sources: the engines' names in their table (engines.cpp), the
// modes' words and the line's format in tables.cpp. The scripts and the
// tests read both from `democases`.
#ifndef TAVOLIN_CASES_H
#define TAVOLIN_CASES_H

#include "app.h"
#include "engines.h"

// The styles (RenderStyleKind) and the drawing modes (DrawingMode) are the
// demo's own; the views are the cases'.
enum CaseView { ViewInitial, ViewCount };  // the view the demo starts with

// Short names of the engines, styles, modes and views, as the frames'
// fields and file names carry them. The engines' own names (Engines[].Name)
// are what the information line shows.
extern const char* const EngineIds[EngineCount];
extern const char* const StyleIds[RenderStyleCount];
extern const char* const ModeIds[ModeCount];
extern const char* const ViewIds[ViewCount];

// Every case is drawn at this size.
const int CaseWidth = 800, CaseHeight = 500;

// One state of the demo, all but its drawing mode, which the frames take
// both of in turn. The information line's rate reads 0 in every case, as
// in the first second of a run, so a picture does not depend on the clock.
struct DemoCase {
    const char* Name;  // the frame's name; null for the cases of the sweep
    int EngineIndex;
    int RenderStyle;  // a RenderStyleKind
    bool ShowBlock;
    bool ShowBox;
    float CrankAngle;  // degrees
    int View;  // a CaseView
    bool ShowInfo;
};

// The validation's frames, each drawn in every mode.
extern const DemoCase FrameCases[];
extern const int FrameCaseCount;

// The benchmark's sweep, in an order that needs one to three keys between
// cases: per engine, immediate mode and then lists; per mode shaded,
// shaded with the block, wireframe, reflection-mapped. Its crank angle is
// the clock's.
struct SweepCase {
    int EngineIndex;
    int RenderStyle;  // a RenderStyleKind
    bool ShowBlock;
    int Mode;  // a DrawingMode
};
extern const SweepCase SweepCases[];
extern const int SweepCaseCount;

// The state StartUp leaves, from the defaults of the state record.
DemoCase StartUpCase();

// A sweep case as a state to enter, at crank angle 0.
DemoCase CaseOfSweep(const SweepCase& c);

// Puts the demo into the case and mode: the style entered with the demo's
// own command even when it is the current one, so the case gets the
// style's state as set on entry (the box's line width is not undone
// otherwise); the lists built or deleted by the demo's toggle; the window's
// projection for the case's size.
void EnterCase(const DemoCase& c, int mode);

// The case's fields as a JSON object on one line, the keys the comparer
// reads, in text; false when it does not fit in size bytes.
bool FormatCaseFields(char* text, int size, const DemoCase& c, int mode);

#endif
