// The engine demo's entry point: the arguments are GLUT's, the program has
// no options of its own, and the main loop never returns.
#include "app.h"
#include "entry.h"

int ProgramMain(int argc, char** argv)
{
    StartUp(&argc, argv);
    glutMainLoop();
    return 0;
}
