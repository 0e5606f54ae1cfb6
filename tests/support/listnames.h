// The twelve display-list names of the engine table, in table order, for
// the tests of both tiers that follow the lists' lifetimes.
#ifndef TAVOLIN_TEST_LISTNAMES_H
#define TAVOLIN_TEST_LISTNAMES_H

#include <vector>

#include "engines.h"

inline std::vector<GLuint> ListNames()
{
    std::vector<GLuint> names;
    for (const Engine& e : Engines)
        for (GLuint n : { e.CrankList, e.RodList, e.PistonList, e.BlockList })
            names.push_back(n);
    return names;
}

#endif
