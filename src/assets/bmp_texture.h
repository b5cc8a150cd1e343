// The BMP picture loader and the upload of the six pictures into the current GL context.
#pragma once

#include <cstdint>

// Allocates the TextureTable with every slot cleared.
bool CreateTextureTable();

// Reads a 24-bit BMP file into the slot. False leaves the slot as it was and reports which file
// could not be loaded and why (PlatformReportProblem).
bool LoadBitmapTexture(const char* path, int32_t slot);

// Loads the six scene pictures from bmp_cube into slots 0 to 5.
void LoadSceneTextures();

// Creates the six GL textures of the current context from slots 0 to 5. Returns 1.
int UploadTextures();
