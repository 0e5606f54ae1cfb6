// The ceiling of a display for the frame-rate table: a window like the
// demo's (same size, double-buffered RGB with depth) that only clears and
// swaps, reporting its rate in the demo's console format so one reader
// serves both. It names the GL renderer first. Esc ends it.
#include <glad/gl.h>
#include <GL/freeglut.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

// GLUT's int count goes negative after 2^31 ms; read unsigned, as the demo
// reads it, the difference stays right across the wrap.
static uint32_t ReportTime = 0;  // milliseconds
static int ReportFrames = 0;

static void Display()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Counted as the demo counts: every frame, a line after 5000 ms or more.
    uint32_t now = (uint32_t)glutGet(GLUT_ELAPSED_TIME);
    ReportFrames++;
    if (now - ReportTime >= 5000) {
        float seconds = (float)((now - ReportTime) / 1000.0);
        printf("%d frames in %6.3f seconds = %6.3f FPS\n", ReportFrames, seconds, (float)ReportFrames / seconds);
        fflush(stdout);
        ReportTime = now;
        ReportFrames = 0;
    }
    glutSwapBuffers();
}

static void Idle()
{
    glutPostRedisplay();
}

static void Reshape(int width, int height)
{
    glViewport(0, 0, width, height);
}

static void Keyboard(unsigned char key, int, int)
{
    if (key == 27)
        exit(0);
}

int main(int argc, char** argv)
{
    glutInitWindowSize(800, 500);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Ceiling");
    // As the demo does: without entry points the first GL call would crash
    // with nothing said, and the run would have no ceiling to compare with.
    if (gladLoadGL((GLADloadfunc)glutGetProcAddress) == 0) {
        fprintf(stderr, "Error: couldn't load the OpenGL entry points\n");
        exit(1);
    }
    printf("renderer: %s\n", (const char*)glGetString(GL_RENDERER));
    printf("version: %s\n", (const char*)glGetString(GL_VERSION));
    fflush(stdout);
    glClearColor(0.3f, 0.3f, 0.3f, 0.0f);
    glutDisplayFunc(Display);
    glutReshapeFunc(Reshape);
    glutKeyboardFunc(Keyboard);
    glutIdleFunc(Idle);
    glutMainLoop();
    return 0;
}
