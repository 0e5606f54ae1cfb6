// A private virtual X server for one test process, so windows of tests
// that run in parallel never overlap (overlapped pixels read back wrong).
#ifndef TAVOLIN_TEST_XVFB_H
#define TAVOLIN_TEST_XVFB_H

// Starts Xvfb on a free display number and points DISPLAY at it; the
// server is killed when the process exits. Returns false (with a message
// on stderr) when no server could be started. Does nothing and returns
// true when TAVOLIN_USE_DISPLAY is set, so a developer can watch the tests.
bool StartPrivateXvfb();

#endif
