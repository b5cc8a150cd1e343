// Where the POSIX file calls find the program's two folders. The program names its files
// relative to the working directory (".\bmp_cube\...", ".\map\..."); an installed program,
// whose pictures and maps lie in different places, has those two folders put elsewhere once, at
// start-up, before any file is opened.
#pragma once

// Folders end with a slash; an empty one leaves its files in the working directory. A maps
// folder set here is made (with every missing folder above it, for this user alone) by the
// first save.
void PosixSetFolders(const char* pictures, const char* maps);

// The program's path (backslashes) as a local path (slashes) in the folder set for it. False when
// the result does not fit into PLATFORM_PATH_SIZE bytes.
bool PosixLocalPath(const char* path, char* local);

// Called before a save creates its new file: makes the maps folder set here if it is missing.
// False when it cannot be made.
bool PosixMakeMapFolder();
