// Drawers for the crankshaft, the links (crank arms and connecting rods)
// and the pistons. They emit only normals, vertices and quadric surfaces
// and depend on nothing but their arguments: that is what lets the display
// lists hold them unchanged.
#include "parts.h"
#include "pi.h"

#include <assert.h>
#include <math.h>

GLUquadric* Q = nullptr;

// Fixed tessellation: the wireframe style shows it, so it is part of the picture.
static const int ShaftSlices = 20, ShaftStacks = 2;
static const int PistonSlices = 30, PistonStacks = 4;
static const int LinkPoints = 36;

void DrawCrankshaft(const Engine* eng)
{
    float step = (float)(360.0 / eng->Cranks);
    float angle = -90.0f;  // turns +y (where a link points) to the throw's direction
    float z = 0.0f;

    // journal, arm, pin, arm, journal, ... : one more journal than pins
    for (int i = 0; i <= 4 * eng->Cranks; i++) {
        glPushMatrix();
            glTranslatef(0.0f, 0.0f, z);
            switch (i % 4) {
            case 0:
                gluCylinder(Q, eng->JournalRadius, eng->JournalRadius, eng->JournalLength,
                            ShaftSlices, ShaftStacks);
                z += eng->JournalLength;
                break;
            case 1:
            case 3:
                glRotatef(angle, 0.0f, 0.0f, 1.0f);
                glTranslatef(0.0f, 0.0f, (float)(0.5 * eng->CrankArmThickness));
                DrawLink(eng->CrankThrow, eng->CrankArmThickness, eng->JournalRadius,
                         eng->CrankPinRadius);
                z += eng->CrankArmThickness;
                if (i % 4 == 3)
                    angle += step;
                break;
            case 2:
                glRotatef(angle, 0.0f, 0.0f, 1.0f);
                glTranslatef(0.0f, eng->CrankThrow, 0.0f);
                gluCylinder(Q, eng->CrankPinRadius, eng->CrankPinRadius, eng->JournalLength,
                            ShaftSlices, ShaftStacks);
                z += eng->JournalLength;
                break;
            }
        glPopMatrix();
    }
}

void DrawLink(float length, float thickness, float radius1, float radius2)
{
    float r1 = (float)(1.2 * radius1);
    float r2 = (float)(1.2 * radius2);
    float half = thickness / 2.0f;

    // Outline counter-clockwise from +z: the upper half circle of the second
    // end, then the lower arc of the first; the straight sides join them.
    float px[LinkPoints], py[LinkPoints], nx[LinkPoints], ny[LinkPoints];
    for (int i = 0; i < LinkPoints; i++) {
        double a = (double)(10 * i) * Pi / 180.0;
        float c = (float)cos(a);
        float s = (float)sin(a);
        nx[i] = c;
        ny[i] = s;
        if (i <= 18) {
            px[i] = r2 * c;
            py[i] = length + r2 * s;
        } else {
            px[i] = r1 * c;
            py[i] = r1 * s;
        }
    }

    // front face
    glNormal3f(0.0f, 0.0f, 1.0f);
    glBegin(GL_POLYGON);
    for (int i = 0; i < LinkPoints; i++)
        glVertex3f(px[i], py[i], half);
    glEnd();

    // back face, the outline reversed
    glNormal3f(0.0f, 0.0f, -1.0f);
    glBegin(GL_POLYGON);
    for (int i = LinkPoints - 1; i >= 0; i--)
        glVertex3f(px[i], py[i], -half);
    glEnd();

    // edge band, closed on its first pair
    glBegin(GL_QUAD_STRIP);
    for (int j = 0; j <= LinkPoints; j++) {
        int i = j % LinkPoints;
        glNormal3f(nx[i], ny[i], 0.0f);
        glVertex3f(px[i], py[i], half);
        glVertex3f(px[i], py[i], -half);
    }
    glEnd();
}

void DrawPiston(const Engine* eng)
{
    assert(Q);
    float r = eng->PistonRadius;
    float height = eng->PistonHeight;
    float pin = eng->WristPinRadius;
    float cavityRadius = (float)(0.9 * r);
    float cavityDepth = (float)(height - 0.15);
    float pinLength = (float)(1.8 * r);

    glPushMatrix();
        glTranslatef(0.0f, 0.0f, (float)(-1.1 * pin));  // skirt bottom below the pin axis
        // inner surfaces face into the cavity
        gluQuadricOrientation(Q, GLU_INSIDE);
        gluDisk(Q, cavityRadius, r, PistonSlices, 1);
        gluCylinder(Q, cavityRadius, cavityRadius, cavityDepth, PistonSlices, PistonStacks);
        glPushMatrix();
            glTranslatef(0.0f, 0.0f, cavityDepth);
            gluDisk(Q, 0.0, cavityRadius, PistonSlices, PistonStacks);
        glPopMatrix();
        gluQuadricOrientation(Q, GLU_OUTSIDE);
        gluCylinder(Q, r, r, height, PistonSlices, PistonStacks);
        glTranslatef(0.0f, 0.0f, height);
        gluDisk(Q, 0.0, r, PistonSlices, PistonStacks);
    glPopMatrix();

    // wrist pin along y, as long as the cavity is wide
    glPushMatrix();
        glTranslatef(0.0f, (float)(0.5 * pinLength), 0.0f);
        glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
        gluCylinder(Q, pin, pin, pinLength, PistonSlices, PistonStacks);
    glPopMatrix();
}
