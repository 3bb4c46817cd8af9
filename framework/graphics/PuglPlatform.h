#pragma once

struct PuglWorldImpl;
struct PuglViewImpl;

// The file descriptor of the window system connection that a host's run loop must watch (-1 where
// the window system delivers its messages by itself).
int GetPuglConnectionFd(PuglWorldImpl* world);

// Shows the realized editor window inside the host's window as an embedded window that leaves the
// keyboard to the host: the editor uses no key, and a DAW's own keys (the space bar for its transport
// above all) must keep working while the editor is open and under the pointer. It never takes the
// keyboard focus, and whatever key still reaches it goes on to the host's window.
void ShowEmbeddedWindow(PuglWorldImpl* world, PuglViewImpl* view);
