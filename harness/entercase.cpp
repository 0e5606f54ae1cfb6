// Putting the running demo into a case, through its own commands where a
// command sets GL state, so a case looks the same whatever came before it.
#include "cases.h"

#include "app.h"

void EnterCase(const DemoCase& c, int mode)
{
    const AppStateRecord initial;
    // The step into the style is the one that sets its state.
    while (AppState.RenderStyle != (c.RenderStyle + RenderStyleCount - 1) % RenderStyleCount)
        NextRenderStyle();
    NextRenderStyle();
    if (AppState.UseDisplayLists != (mode == ModeDisplayLists))
        ToggleDisplayLists();
    ReshapeHandler(CaseWidth, CaseHeight);
    AppState.EngineIndex = c.EngineIndex;
    AppState.CrankAngle = c.CrankAngle;
    AppState.ShowBlock = c.ShowBlock;
    AppState.ShowBox = c.ShowBox;
    AppState.ShowInfo = c.ShowInfo;
    AppState.ViewQuat = initial.ViewQuat;  // the one view there is
    AppState.ViewDistance = initial.ViewDistance;
    AppState.InfoTime = -1.0;  // the line shows a rate of 0
    AppState.InfoFrames = 0;
    AppState.ReportTime = glutGet(GLUT_ELAPSED_TIME);  // no console line in between
    AppState.ReportFrames = 0;
}
