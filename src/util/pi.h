// Pi as the double nearest to it, for the engine model's angles and the
// tools' pictures alike (M_PI is not in standard C++).
#ifndef TAVOLIN_PI_H
#define TAVOLIN_PI_H

static const double Pi = 3.141592653589793;

#endif
