// The three built-in engines and the slider-crank kinematics that place
// every moving part. Lengths in scene units, angles in degrees; each step
// of the formulas runs at the precision its comment names, because the
// pictures and the tests depend on the exact rounding.
#ifndef TAVOLIN_ENGINES_H
#define TAVOLIN_ENGINES_H

#include <glad/gl.h>

struct Engine {
    const char* Name;
    int Pistons;
    int Cranks;
    float BankAngle;  // degrees between consecutive banks
    float PistonRadius;
    float PistonHeight;
    float WristPinRadius;
    float CrankThrow;  // shaft axis to crank-pin axis
    float CrankArmThickness;
    float CrankPinRadius;
    float JournalRadius;
    float JournalLength;
    float RodLength;  // crank-pin centre to wrist-pin centre
    float RodThickness;
    GLuint CrankList;  // display lists; 0 = none
    GLuint RodList;
    GLuint PistonList;
    GLuint BlockList;
};

const int EngineCount = 3;
extern Engine Engines[EngineCount];

// Where one piston sits along its bank and how its rod leans, at one
// crank angle (the names are those of the kinematics: throw c, bank b,
// throw angle theta, pin angle a, pin centre (x, y), travel h, rod angle phi).
struct PistonPlacement {
    int c, b;
    float z, theta, a, x, y, h, phi;
};

// Axial position (engine-frame z) of the cylinder axis of a piston.
float PistonShaftPosition(const Engine* eng, int piston);

// Length of the crankshaft: 4.0 for three throws, 5.2 for four.
float CrankshaftLength(const Engine* eng);

// Angle between consecutive throws: 120 or 90.
float ThrowSpacing(const Engine* eng);

PistonPlacement PlacePiston(const Engine* eng, int piston, float crankAngle);

#endif
