// The plain system functions every script may call (Copy, Pos, IntToStr,
// Format...), registered like any host routine; the type-generic ones
// (Length, Inc, High...) are the compiler's own.
#pragma once

class HostLibrary;

void AddSystemFunctions(HostLibrary& library);
