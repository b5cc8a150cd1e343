// The voxel scene pass: every face is sent vertex by vertex, every frame, with no meshes, display
// lists or vertex arrays.
#include "render/scene_pass.h"

#include "core/app_state.h"
#include "core/zul_defs.h"
#include "platform/gl_api.h"
#include "render/scene_cells.h"

void ScenePass() {
    Gl.Rotatef(App.Pitch, 1.0f, 0.0f, 0.0f);
    Gl.Rotatef(180.0f - App.Yaw, 0.0f, 0.0f, 1.0f);
    if (Gl.SceneCells == nullptr || !Gl.SceneCells()) DrawSceneCellsWith<GlTableCalls>();
}

void DrawCellFaces(int32_t x, int32_t y, int32_t z) { DrawCellFacesWith<GlTableCalls>(x, y, z); }

void DrawSpinningCube(int32_t k) { DrawSpinningCubeWith<GlTableCalls>(k); }

// The same placement as the cells', without their scale: a shot has half-edge 0.2.
void DrawProjectile(const Vec3& position) {
    const CellCoord eye = App.PlayerCell;
    const Vec3 offset = App.CellOffset;
    Gl.PushMatrix();
    Gl.Translatef(position.X - eye.X + offset.X, position.Y - eye.Y + offset.Y, position.Z - eye.Z + offset.Z);
    DrawSpinningCube(TEXTURE_PROJECTILE);
    Gl.PopMatrix();
}
