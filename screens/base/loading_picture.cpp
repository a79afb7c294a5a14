/*
 * Builds and presents one complete frame by itself, using a temporary 2D view that is released on
 * return. The picture's node is chosen first, then its texture is fetched, and only a texture that
 * exists is drawn.
 */
#include "screens/base/loading_picture.h"

#include "fileio/resource_db.h"
#include "gfx/frame.h"
#include "gfx/render_context.h"
#include "scene/records/surface_records.h"
#include "scene2d/scene_2d.h"
#include "scene2d/texture_source.h"

namespace NUI
{
void ShowLoadingPicture(CPtrFuncBase<NGfx::CTexture> *picture)
{
	CObj<NGScene::C2DGameView> view = new NGScene::C2DGameView();
	{
		NGfx::SRenderContext context;
		NGfx::ClearTarget(context, 0xFF000000u);
	}
	// The record replaces a missing or dead node only. A live node whose texture comes out null
	// leaves the frame black.
	CPtrFuncBase<NGfx::CTexture> *node = picture != nullptr && IsValid(picture) ? picture : nullptr;
	if (node == nullptr)
		if (const NDb::STexture *record = NDb::Get<NDb::STexture>(LOADING_PICTURE_RECORD))
			node = NGScene::GetTextureNode(NGScene::STextureKey{record->GetRecordNumber(), 0});
	NGfx::CTexture *texture = node != nullptr ? node->GetValue() : nullptr;
	if (texture != nullptr)
	{
		const CVec2 screen = view->GetScreenSize();
		view->BeginScreen(0);
		SRectList rects;
		// The whole texture is stretched to the screen, whatever its proportions.
		rects.Add(0, 0, screen.x, screen.y, 0, 0, float(texture->GetWidth()), float(texture->GetHeight()), 0xFFFFFFFFu);
		view->DrawRects(node, rects, CVec2(0, 0), NGScene::SClipRect{0, 0, screen.x, screen.y});
		view->Flush();
	}
	NGfx::EndFrame();
}
} // namespace NUI
