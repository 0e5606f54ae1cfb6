/* Simulates other GLs inside the frame grabber: preloaded into it (never
 * into the demo), it hands the demo wrappers of a few GL and GLU entry
 * points that change what the demo asks for, either where OpenGL leaves
 * the result to the implementation (a sound GL might draw that way) or as
 * a fault a broken build or driver would show. GLSIM names the switches of
 * the table Switches below, separated by commas; a name it does not know
 * stops the program with the table as the usage.
 *
 * With GLSIM_REPORT set to a file name, each switch's count of the calls it
 * changed is written there at exit, so a test knows the switch took effect.
 *
 * This file holds the switches; the wrappers are grouped by the GL feature
 * they change, a file each (glsim_*.c), and glsim_procs.c hands them out.
 * C, with no sanitizer: it runs inside another program's process. */
#include "glsim.h"

#include <string.h>

/* What follows a switch's name: nothing, ":N" (an integer), ":B" (a real
 * number) or ":DX:DY" (two). */
enum { Flag, Integer, Number, TwoNumbers };

/* In the order of glsim.h's enum. counted: the name of its count in the
 * report; switches that share one are counted together. */
static const struct {
    const char* name;
    int kind;
    const char* counted;
    const char* description;
} Switches[S_Count] = {
    { "aliased-lines", Flag, "aliased-lines", "GL_LINE_SMOOTH is ignored: lines drawn with no coverage" },
    { "widths-down", Flag, "widths", "line widths rounded down to whole pixels (1.5 -> 1)" },
    { "widths-up", Flag, "widths", "line widths rounded up to whole pixels (1.5 -> 2)" },
    { "shift", TwoNumbers, "shift", "the picture moved by DX, DY pixels after the projection" },
    { "levels", Integer, "levels", "every colour, material and light value N levels of 255 off" },
    { "alpha", Integer, "alpha", "every alpha N levels off (blending's rounding)" },
    { "texels", Integer, "texels", "the texture image N levels off, up and down in a checkerboard" },
    { "lod-bias", Number, "lod-bias", "a texture level-of-detail bias of B" },
    { "fault-diffuse", Flag, "fault-diffuse", "the light's diffuse 0.6 instead of 0.7" },
    { "rgb565", Flag, "rgb565",
      "a 16-bit (5-6-5) framebuffer: pixels read back rounded to 5, 6 and 5 bits, GL_*_BITS 5, 6, 5 and 0" },
    { "rgb565-truncated", Flag, "rgb565", "the same 5-6-5 framebuffer, its colours truncated instead of rounded" },
    { "texture-5bit", Flag, "texture-5bit",
      "the texture image stored at 5 bits a channel, GL_TEXTURE_*_SIZE 5" },
    { "fault-walls", Flag, "fault-walls", "the box walls (0.4, 0.5, 0.6) instead of (0.4, 0.4, 0.6)" },
    { "fault-rings", Flag, "fault-rings", "cylinders of 4 stacks drawn with 2" },
    { "fault-flip", Flag, "fault-flip", "the texture image upside down" },
    { "fault-fill", Flag, "fault-fill", "line polygon mode ignored: the wireframe filled" },
    { "fault-diagonals", Flag, "fault-diagonals",
      "quads and polygons drawn as triangles, so line polygon mode outlines the diagonals" },
    { "fault-colour", Flag, "fault-colour",
      "glColor4fv ignored: the parts' current colour is never set, which only the unlit (wireframe) style shows" },
    { "fault-tint", Flag, "fault-tint",
      "glColor4fv's blue 0.1 high: the parts' current colour a little off, the materials right" },
    { "fault-block-alpha", Flag, "fault-block-alpha", "the block's alpha 0.70 instead of 0.75" },
    { "fault-light", Number, "fault-light", "the light's direction B degrees off the viewer's axis" },
    { "fault-box-grey", Flag, "fault-box-grey", "the box's lines grey 0.7 instead of white" },
    { "fault-mirror", Flag, "fault-mirror", "glBitmap's images drawn mirrored: every glyph the wrong way round" },
    { "fault-text-right", Integer, "fault-text-right", "glWindowPos2i N pixels to the right: the text moved" },
    { "fault-fps", Flag, "fault-fps", "the glyphs of F, P and S drawn as f, p and s: \"fps\" in place of \"FPS\"" },
    { "fault-mode-name", Flag, "fault-mode-name",
      "the glyphs of \"Display Lists\" drawn as \"Immediate mode\": the wrong mode named" },
    { "small-window", TwoNumbers, "small-window",
      "freeglut's window W by H, as a window manager fits it to a small screen (in a window only)" },
    { "fault-specular", Flag, "fault-specular", "the material's specular 0.6 instead of 0.8" },
    { "fault-rod-unset", Flag, "fault-rod-unset",
      "the rods' colour (material and current colour) never set while display lists exist: the rods take the "
      "pistons' colour in the display-list mode alone" },
    { "multisample", Integer, "multisample",
      "a framebuffer of N samples, as a user or a driver's control panel may force on any GL, read back "
      "with its samples averaged: counted by the frames so read" },
};
static const char* const Arguments[] = { "", ":N", ":B", ":DX:DY" };

struct GivenSwitch Given[S_Count];
long Changed[S_Count];
static int Parsed;

__attribute__((destructor)) static void Report(void)
{
    const char* path = getenv("GLSIM_REPORT");
    if (path == NULL || !Parsed)
        return;
    FILE* f = fopen(path, "w");
    if (f == NULL)
        return;
    for (int i = 0; i < S_Count; i++) {
        if (i > 0 && strcmp(Switches[i].counted, Switches[i - 1].counted) == 0)
            continue;
        long count = 0;
        for (int k = i; k < S_Count && strcmp(Switches[k].counted, Switches[i].counted) == 0; k++)
            count += Changed[k];
        fprintf(f, "%s %ld\n", Switches[i].counted, count);
    }
    fclose(f);
}

static void Usage(void)
{
    fprintf(stderr, "glsim: GLSIM takes these switches, separated by commas:\n");
    for (int i = 0; i < S_Count; i++) {
        char name[64];
        snprintf(name, sizeof name, "%s%s", Switches[i].name, Arguments[Switches[i].kind]);
        fprintf(stderr, "  %-16s  %s\n", name, Switches[i].description);
    }
}

/* A switch's word: its name alone, or its name, a colon and its numbers. */
static int ParseWord(const char* word)
{
    for (int i = 0; i < S_Count; i++) {
        size_t length = strlen(Switches[i].name);
        if (Switches[i].kind == Flag) {
            if (strcmp(word, Switches[i].name) != 0)
                continue;
        } else {
            if (strncmp(word, Switches[i].name, length) != 0 || word[length] != ':')
                continue;
            const char* numbers = word + length + 1;
            int n = 0;
            double a = 0.0, b = 0.0;
            if (Switches[i].kind == Integer && sscanf(numbers, "%d", &n) != 1)
                continue;
            if (Switches[i].kind == Number && sscanf(numbers, "%lf", &a) != 1)
                continue;
            if (Switches[i].kind == TwoNumbers && sscanf(numbers, "%lf:%lf", &a, &b) != 2)
                continue;
            Given[i].n = n;
            Given[i].a = a;
            Given[i].b = b;
        }
        Given[i].on = 1;
        return 1;
    }
    return 0;
}

void Parse(void)
{
    if (Parsed)
        return;
    Parsed = 1;
    const char* env = getenv("GLSIM");
    if (env == NULL)
        return;
    char text[512];
    snprintf(text, sizeof text, "%s", env);
    for (char* word = strtok(text, ","); word != NULL; word = strtok(NULL, ",")) {
        if (!ParseWord(word)) {
            /* A misspelt switch would make a simulation that holds by
             * simulating nothing. */
            fprintf(stderr, "glsim: unknown switch '%s' in GLSIM\n", word);
            Usage();
            exit(2);
        }
    }
}

int On(int which)
{
    return Given[which].on;
}
