// The reflection texture, the three rendering styles and the display lists.
// Style state is set once when the style changes, never per frame; the
// lists hold geometry only, so a style applies to them at once.
#include <stdio.h>
#include <stdlib.h>

#include "app.h"
#include "engines.h"
#include "parts.h"
#include "platform.h"
#include "readtex.h"

static const GLfloat AmbientPlain[4] = { 0.2f, 0.2f, 0.2f, 1.0f };
static const GLfloat AmbientReflective[4] = { 0.4f, 0.4f, 0.4f, 1.0f };
static const GLfloat WireframeLineWidth = 1.5f;

void InitReflectionTexture()
{
    glGenTextures(1, &AppState.TextureId);
    glBindTexture(GL_TEXTURE_2D, AppState.TextureId);
    // All levels are built, but linear filtering samples the base level only.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Configured here, switched on by the reflection-mapped style.
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    char executable[4096];
    ImagePlaces places;
    ListReflectionImagePlaces(ExecutablePath(executable, sizeof executable), &places);
    if (LoadFirstImage(&places) < 0) {
        printf("Error: couldn't load texture image file %s\n", ReflectionImagePath);
        exit(1);
    }
}

void NextRenderStyle()
{
    AppState.RenderStyle =
        (unsigned)(AppState.RenderStyle + 1) < (unsigned)RenderStyleCount ? AppState.RenderStyle + 1 : StyleShaded;

    // common base, then what the style adds to it
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, AmbientPlain);

    const RenderStyleRecord& style = RenderStyles[AppState.RenderStyle];
    if (style.Lit)
        glEnable(GL_LIGHTING);
    if (style.ReflectionMapped) {
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, AmbientReflective);
    }
    if (style.Wireframe) {
        // lighting stays off: the lines take the current colour
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_BLEND);
        glLineWidth(WireframeLineWidth);
    }
}

static void DrawRod(const Engine* eng)
{
    DrawLink(eng->RodLength, eng->RodThickness, eng->CrankPinRadius, eng->WristPinRadius);
}

// The name goes into the record before its list is opened. A GL out of
// names gives 0, and list 0 must never be recorded into.
static bool CompileList(GLuint* name, void (*draw)(const Engine*), const Engine* eng)
{
    *name = glGenLists(1);
    if (*name == 0)
        return false;
    glNewList(*name, GL_COMPILE);
    draw(eng);
    glEndList();
    return true;
}

static bool BuildDisplayLists()
{
    for (Engine& eng : Engines) {
        if (!CompileList(&eng.CrankList, DrawCrankshaft, &eng) || !CompileList(&eng.RodList, DrawRod, &eng) ||
            !CompileList(&eng.PistonList, DrawPiston, &eng) || !CompileList(&eng.BlockList, DrawEngineBlock, &eng))
            return false;
    }
    return true;
}

static void DeleteList(GLuint* name)
{
    if (*name != 0)
        glDeleteLists(*name, 1);
    *name = 0;
}

static void DeleteDisplayLists()
{
    for (Engine& eng : Engines) {
        DeleteList(&eng.CrankList);
        DeleteList(&eng.RodList);
        DeleteList(&eng.PistonList);
        DeleteList(&eng.BlockList);
    }
}

void ToggleDisplayLists()
{
    bool wasOn = AppState.UseDisplayLists;
    AppState.UseDisplayLists = !AppState.UseDisplayLists;
    if (wasOn) {
        DeleteDisplayLists();
        return;
    }
    if (!BuildDisplayLists()) {
        // Half a set of lists would mix modes and misname the one shown.
        DeleteDisplayLists();
        AppState.UseDisplayLists = false;
        fprintf(stderr, "Display lists unavailable (glGenLists gave no name); staying in immediate mode\n");
    }
}
