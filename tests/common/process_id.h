// The running test program's process id, which names what it makes on the
// system so that tests running side by side do not meet.
#pragma once

unsigned long CurrentProcessId();
