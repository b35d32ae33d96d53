#pragma once

// How many processors this thread may run on: its affinity (taskset, a container's cpuset),
// not the machine's count, which QThread::idealThreadCount() gives. Threads started from this
// one inherit the same set. At least 1.
int usableProcessorCount();
