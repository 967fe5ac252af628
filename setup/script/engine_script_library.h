// The one host library of installation scripts: what the engine registers
// for the scripts it runs, and what the setup builder compiles them against,
// so that every routine a compiled script imports binds by name at load.
#pragma once

class HostLibrary;

void AddEngineScriptLibrary(HostLibrary& library);
