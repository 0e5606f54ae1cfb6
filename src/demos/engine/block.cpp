// The engine block: one square section per piston with a bore, drawn only
// where a face can lie on the outside of the block, so each bank reads as
// one box with a row of bores. Blending, culling and depth writes belong
// to the frame display, not to these drawers.
#include "parts.h"
#include "pi.h"

#include <assert.h>
#include <math.h>

static const int BoreSlices = 30, BoreStacks = 4;
static const int HoleStep = 5;  // degrees between the vertices round a hole

void DrawEngineBlock(const Engine* eng)
{
    int k = eng->Pistons / eng->Cranks;
    float front = PistonShaftPosition(eng, 0);
    float next = PistonShaftPosition(eng, k);
    float w = (next - front) * 0.5f;  // sections of one bank abut exactly
    float d = (float)(1.5 * eng->PistonHeight + eng->CrankThrow);
    float rb = (float)(1.01 * eng->PistonRadius);
    float inner = eng->CrankThrow + eng->CrankThrow;  // clears the crank pins

    for (int i = 0; i < eng->Pistons; i++) {
        glPushMatrix();
            glTranslatef(0.0f, 0.0f, PistonShaftPosition(eng, i));
            glRotatef(-eng->BankAngle * (float)(i % k), 0.0f, 0.0f, 1.0f);
            glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
            glTranslatef(0.0f, 0.0f, inner);
            DrawBlockWithHole(w, d, rb, i / k, eng->Cranks);
        glPopMatrix();
    }
}

void DrawBlockWithHole(float w, float d, float rb, int index, int count)
{
    assert(index < count);
    assert(Q);

    gluQuadricOrientation(Q, GLU_INSIDE);

    glBegin(GL_QUADS);
    glNormal3f(1.0f, 0.0f, 0.0f);
    glVertex3f(w, -w, 0.0f);
    glVertex3f(w, w, 0.0f);
    glVertex3f(w, w, d);
    glVertex3f(w, -w, d);

    glNormal3f(-1.0f, 0.0f, 0.0f);
    glVertex3f(-w, -w, d);
    glVertex3f(-w, w, d);
    glVertex3f(-w, w, 0.0f);
    glVertex3f(-w, -w, 0.0f);

    if (index == 0) {  // front end of the block
        glNormal3f(0.0f, 1.0f, 0.0f);
        glVertex3f(-w, w, d);
        glVertex3f(w, w, d);
        glVertex3f(w, w, 0.0f);
        glVertex3f(-w, w, 0.0f);
    }
    if (index == count - 1) {  // rear end
        glNormal3f(0.0f, -1.0f, 0.0f);
        glVertex3f(-w, -w, 0.0f);
        glVertex3f(w, -w, 0.0f);
        glVertex3f(w, -w, d);
        glVertex3f(-w, -w, d);
    }
    glEnd();

    // bore wall, facing its axis
    gluCylinder(Q, rb, rb, d, BoreSlices, BoreStacks);

    // bottom face, towards the crankshaft
    glPushMatrix();
        glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
        SquareWithHole(w, rb);
    glPopMatrix();

    // top face; pushed too, so the section leaves the matrix as it found it
    glPushMatrix();
        glTranslatef(0.0f, 0.0f, d);
        SquareWithHole(w, rb);
    glPopMatrix();

    gluQuadricOrientation(Q, GLU_OUTSIDE);
}

void SquareWithHole(float w, float r)
{
    glBegin(GL_QUAD_STRIP);
    glNormal3f(0.0f, 0.0f, 1.0f);
    for (int a = 0; a <= 360; a += HoleStep) {
        double rad = (double)a * Pi / 180.0;
        glVertex2f((float)((double)r * cos(rad)), (float)((double)r * sin(rad)));

        // Where the ray at angle a meets the square. Each range ends on a
        // corner, which its own formula hits exactly (tan 45 rounds to w).
        if (a <= 45 || a > 315) {
            glVertex2f(w, (float)((double)w * tan(rad)));
        } else if (a <= 135) {
            glVertex2f((float)((double)-w * tan((double)(a - 90) * Pi / 180.0)), w);
        } else if (a <= 225) {
            glVertex2f(-w, (float)((double)-w * tan((double)(a - 180) * Pi / 180.0)));
        } else {
            glVertex2f((float)((double)w * tan((double)(a - 270) * Pi / 180.0)), -w);
        }
    }
    glEnd();
}
