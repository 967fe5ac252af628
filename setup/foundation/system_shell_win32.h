// The Win32 shell facet's choice of SHGetFolderPathA.
#pragma once

// The SHGetFolderPathA that the driver bound from the shell-folder module it
// chose; until it sets one (or after it sets null), shell32's or
// shfolder.dll's own.
void SetShGetFolderPathFunction(void* function);
