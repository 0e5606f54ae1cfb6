// The engine table and the kinematics. The precision of every step is
// fixed (single unless marked double) so that the same crank angle always
// gives the same picture, bit for bit, on every compiler.
#include "engines.h"
#include "pi.h"

#include <assert.h>
#include <math.h>

Engine Engines[EngineCount] = {
    { "V-6", 6, 3, 90.0f, 0.5f, 0.6f, 0.1f, 0.5f, 0.2f, 0.25f, 0.3f, 0.4f, 1.5f, 0.1f, 0, 0, 0, 0 },
    { "Inline-4", 4, 4, 0.0f, 0.5f, 0.6f, 0.1f, 0.5f, 0.2f, 0.25f, 0.3f, 0.4f, 1.5f, 0.1f, 0, 0, 0, 0 },
    { "Boxer-6", 6, 3, 180.0f, 0.5f, 0.6f, 0.1f, 0.5f, 0.2f, 0.25f, 0.3f, 0.4f, 1.5f, 0.1f, 0, 0, 0, 0 },
};

float PistonShaftPosition(const Engine* eng, int piston)
{
    assert(piston < eng->Pistons);
    int k = eng->Pistons / eng->Cranks;
    int c = piston / k;
    float s = eng->JournalLength + eng->CrankArmThickness;
    // Centre of crank pin c, in double from the single-precision fields.
    float z = (float)((1.5 * eng->JournalLength + eng->CrankArmThickness) + 2.0 * (double)s * c);
    if (eng->Pistons > eng->Cranks) {
        // Two rods share a pin: the odd one behind, the even one in front.
        if (piston % 2 != 0)
            z = z + eng->RodThickness;
        else
            z = z - eng->RodThickness;
    }
    return z;
}

float CrankshaftLength(const Engine* eng)
{
    float journals = (float)(2 * eng->Cranks + 1) * eng->JournalLength;
    float arms = (float)(2 * eng->Cranks) * eng->CrankArmThickness;
    return journals + arms;
}

float ThrowSpacing(const Engine* eng)
{
    return (float)(360.0 / eng->Cranks);
}

PistonPlacement PlacePiston(const Engine* eng, int piston, float crankAngle)
{
    PistonPlacement p;
    int k = eng->Pistons / eng->Cranks;
    p.c = piston / k;
    p.b = piston % k;
    p.z = PistonShaftPosition(eng, piston);
    p.theta = (float)p.c * ThrowSpacing(eng) + crankAngle;
    p.a = (float)p.b * eng->BankAngle + p.theta;
    double r = (double)p.a * Pi / 180.0;
    p.x = (float)((double)eng->CrankThrow * cos(r));
    p.y = (float)((double)eng->CrankThrow * sin(r));
    float d = eng->RodLength * eng->RodLength - p.x * p.x;
    p.h = (float)(sqrt((double)d) + (double)p.y);
    float lean = p.x / sqrtf(d);
    p.phi = (float)(atan((double)lean) * 180.0 / Pi);
    return p;
}
