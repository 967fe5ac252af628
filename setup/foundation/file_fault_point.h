// Where the file class's test-only fault hook (file_faults.h) strikes: at
// every open, read, write and flush. Natively it raises the chosen fault;
// on Windows there is no hook and it does nothing.
#pragma once

void FileFaultPoint();
