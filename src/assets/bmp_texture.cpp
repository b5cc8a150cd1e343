// PLACEHOLDER: replaced by the BMP loader and the texture upload.
#include "assets/bmp_texture.h"

#include <cstdlib>

#include "app/app_state.h"
#include "platform/gl_api.h"

bool CreateTextureTable() {
    App.TextureTable = static_cast<TextureSlot*>(calloc(MAX_TEXTURE_SLOTS, sizeof(TextureSlot)));
    return App.TextureTable != nullptr;
}
bool LoadBitmapTexture(const char*, int32_t) { return false; }
void LoadSceneTextures() {}
int UploadTextures() {
    glGenTextures(SCENE_TEXTURE_COUNT, App.TextureNames);
    return 1;
}
